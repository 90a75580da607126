// The archivers' command lines and member checks, which need no operating system.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dlls/archiver/archivercommand.h"
#include "dlls/archiver/archivemembers.h"

namespace {

TEST(ArchiverCommand, ReadsExactlyTheHostsLines)
{
    struct Row {
        bool lha;
        const char* line;
        bool ok;
        const char* archive;
        const char* folder;
        size_t names;
        const char* why;
    } rows[] = {
        {true, "x -n -u0 -+ \"C:\\a b\\p.lzh\" \"C:\\t\\\" \"install.txt\"", true, "C:\\a b\\p.lzh", "C:\\t\\", 1, "install.txt alone"},
        {true, "x -n -u0 \"C:\\p.lzh\" \"C:\\ghost\\x\\\"", true, "C:\\p.lzh", "C:\\ghost\\x\\", 0, "the whole archive"},
        {true, "x -n -u0 \"-x.lzh\" \"t\"", true, "-x.lzh", "t", 0, "a quoted item is never a switch"},
        {true, "e -n \"a.lzh\" \"t\"", false, "", "", 0, "another command"},
        {true, "x -r \"a.lzh\" \"t\"", false, "", "", 0, "an unknown switch"},
        {true, "x -n \"a.lzh\"", false, "", "", 0, "no destination"},
        {true, "x -n \"a.lzh \"t\"", false, "", "", 0, "a quote left open"},
        {false, "-x --i -o \"C:\\p.zip\" \"C:\\t\\\" \"install.txt\"", true, "C:\\p.zip", "C:\\t\\", 1, "install.txt alone"},
        {false, "-x --i -o \"C:\\p.zip\" \"C:\\t\\\"", true, "C:\\p.zip", "C:\\t\\", 0, "the whole archive"},
        {false, "--i -o \"C:\\p.zip\" \"C:\\t\\\"", false, "", "", 0, "no extract switch"},
        {false, "-x -d \"C:\\p.zip\" \"C:\\t\\\"", false, "", "", 0, "an unknown switch"},
        {false, "-x \"C:\\p.zip\" -o \"C:\\t\\\"", false, "", "", 0, "a switch after the archive"},
    };
    for (const Row& r : rows) {
        ArchiverCommand c;
        std::string error;
        const bool ok = r.lha ? ParseUnlhaCommand(r.line, c, error) : ParseUnzipCommand(r.line, c, error);
        EXPECT_EQ(ok, r.ok) << r.why << ": " << r.line;
        // The fields are compared only for a line that was meant to be accepted and was; a wrong
        // result already failed above.
        if (ok && r.ok) {
            EXPECT_EQ(c.archive, r.archive) << r.why;
            EXPECT_EQ(c.folder, r.folder) << r.why;
            EXPECT_EQ(c.names.size(), r.names) << r.why;
        }
    }
}

// Hostile member names refuse the whole archive; the reason names the member.
TEST(ArchiveMembers, OneBadMemberRefusesTheArchive)
{
    struct Row {
        const char* name;
        bool ok;
    } rows[] = {
        {"install.txt", true}, {"a/b/c.txt", true}, {"dir/", true},
        {"\x83\x5C\x95\x5C.txt", true},  // 0x5C trail bytes are not separators
        {"../x", false}, {"a/../../b", false}, {"C:/x", false}, {"\\x", false}, {"//srv/x", false},
        {"x:y", false}, {"a./b", false}, {"CON", false}, {"nul.txt", false}, {"a\x01b", false}, {"", false},
    };
    for (const Row& r : rows) {
        // Each name sits behind a good member, so a refused list shows that one bad member is
        // enough to refuse them all.
        std::vector<ArchiveMember> members(2);
        members[0].name = "ok.txt";
        members[1].name = r.name;
        EXPECT_EQ(CheckMembers(members, ExtractionLimits{}).empty(), r.ok) << r.name;
    }
    std::vector<ArchiveMember> members(1);
    members[0].name = "x";
    // A member pointer walks the four flags, and each copy of the plain member gets exactly one of
    // them set.
    for (bool ArchiveMember::*flag : {&ArchiveMember::link, &ArchiveMember::device, &ArchiveMember::encrypted,
                                      &ArchiveMember::unsupported}) {
        ArchiveMember m = members[0];
        m.*flag = true;
        EXPECT_FALSE(CheckMembers({members[0], m}, ExtractionLimits{}).empty());
    }
    // With max_members 2 and max_total_size 100, three members exceed the count and sizes 60 + 41
    // = 101 exceed the total, while 60 + 40 = 100 is accepted, so reaching the limit exactly is
    // allowed.
    ExtractionLimits small;
    small.max_members = 2;
    small.max_total_size = 100;
    std::vector<ArchiveMember> three(3, members[0]);
    EXPECT_FALSE(CheckMembers(three, small).empty()) << "count";
    std::vector<ArchiveMember> big(2, members[0]);
    big[0].size = 60;
    big[1].size = 41;
    EXPECT_FALSE(CheckMembers(big, small).empty()) << "total size";
    big[1].size = 40;
    EXPECT_TRUE(CheckMembers(big, small).empty());
    big[1].size = UINT64_MAX;  // no wrap-around of the total
    // 60 + UINT64_MAX wraps to 59 in 64 bits and would pass a plain sum check; the test expects
    // the archive to be refused.
    EXPECT_FALSE(CheckMembers(big, small).empty());
}

TEST(ArchiveMembers, WantedNamesIgnoreCaseAndSeparatorKind)
{
    EXPECT_TRUE(MemberWanted("Install.TXT", {"install.txt"}));
    EXPECT_TRUE(MemberWanted("a/b.txt", {"a\\b.txt"}));
    EXPECT_FALSE(MemberWanted("sub/install.txt", {"install.txt"}));
    EXPECT_FALSE(MemberWanted("\x83\x5C", {"\x83\x7C"}));  // trail bytes compare exactly
    // An empty list of wanted names takes every member.
    EXPECT_TRUE(MemberWanted("anything", {}));
}

// Builds a minimal level-0 header: level at byte 20, name length at byte 21, the name from byte
// 22, then two zero bytes, with byte 0 holding the size minus 2. For "n.txt" that is 22 + 5 + 2 =
// 29 bytes, with 27 at byte 0.
std::vector<uint8_t> Level0(const std::string& name)
{
    std::vector<uint8_t> h(22, 0);
    h[20] = 0;
    h[21] = static_cast<uint8_t>(name.size());
    h.insert(h.end(), name.begin(), name.end());
    h.push_back(0);
    h.push_back(0);
    h[0] = static_cast<uint8_t>(h.size() - 2);
    return h;
}

// The zeroed size field it appends stays 0 on the last extension, since nothing follows to patch
// it.
void AddExtension(std::vector<uint8_t>& h, uint8_t type, const std::string& data)
{
    h.push_back(type);
    h.insert(h.end(), data.begin(), data.end());
    h.push_back(0);  // the size of the next one, set by the caller
    h.push_back(0);
}

// A level-2 header: the fixed part, then extended headers (type, data, size of the next).
std::vector<uint8_t> Level2(const std::vector<std::pair<uint8_t, std::string>>& extensions)
{
    // A 26-byte fixed part with the level at byte 20 and the first extension's size in bytes 24
    // and 25, low byte first.
    std::vector<uint8_t> h(26, 0);
    h[20] = 2;
    size_t size_at = 24;
    for (const auto& e : extensions) {
        // Each size counts the type byte, the data and the next size field: for "x.txt" that is 1
        // + 5 + 2 = 8.
        const size_t size = e.second.size() + 3;
        h[size_at] = static_cast<uint8_t>(size);
        h[size_at + 1] = static_cast<uint8_t>(size >> 8);
        AddExtension(h, e.first, e.second);
        // The next extension's size goes in the two bytes just appended.
        size_at = h.size() - 2;
    }
    return h;
}

TEST(ArchiveMembers, LhaPathsAreJoinedFromTheRawHeader)
{
    std::string path;
    std::vector<uint8_t> h = Level0("sub\\\x83\x5C.txt");
    ASSERT_TRUE(LhaMemberPath(h.data(), h.size(), path));
    EXPECT_EQ(path, "sub\\\x83\x5C.txt");
    // Kept as written: no case folding, no collapsing of "..".
    h = Level0("A\\..\\..\\B");
    ASSERT_TRUE(LhaMemberPath(h.data(), h.size(), path));
    EXPECT_EQ(path, "A\\..\\..\\B");

    // Type 0x01 carries the file name and 0x02 the folders, with 0xFF between the parts; the test
    // expects the folders first, joined with backslashes.
    h = Level2({{0x01, "x.txt"}, {0x02, "a\xFF\x83\x5C\xFF"}});
    ASSERT_TRUE(LhaMemberPath(h.data(), h.size(), path));
    EXPECT_EQ(path, "a\\\x83\x5C\\x.txt");  // a folder ending in a 0x5C trail byte gets its separator
    h = Level2({{0x02, "a\xFF..\xFF..\xFF"}, {0x01, "x"}});
    ASSERT_TRUE(LhaMemberPath(h.data(), h.size(), path));
    EXPECT_EQ(path, "a\\..\\..\\x");
    h = Level2({{0x02, "empty\xFF"}});
    ASSERT_TRUE(LhaMemberPath(h.data(), h.size(), path));
    EXPECT_EQ(path, "empty\\");

    // Level 1: the name field and a directory extension.
    h = Level0("n.txt");
    // Turns the level-0 header into level 1 by adding an OS id byte and the first extension's size
    // after the name fields, then recomputing byte 0.
    h[20] = 1;
    h.push_back('M');                   // OS id
    h.push_back(0);                     // size of the first extension, patched below
    h.push_back(0);
    h[0] = static_cast<uint8_t>(h.size() - 2);
    const size_t size_at = h.size() - 2;
    // Only the low byte is written: 3 + 3 = 6 fits, and the high byte is already 0.
    h[size_at] = static_cast<uint8_t>(std::string("d1\xFF").size() + 3);
    AddExtension(h, 0x02, "d1\xFF");
    ASSERT_TRUE(LhaMemberPath(h.data(), h.size(), path));
    EXPECT_EQ(path, "d1\\n.txt");

    // Malformed: another level, an extension running past the header or too short, a name past the end.
    h = Level2({{0x01, "x"}});
    h[20] = 3;
    EXPECT_FALSE(LhaMemberPath(h.data(), h.size(), path));
    h = Level2({{0x01, "x"}});
    // A first extension of 200 bytes runs far past the 30-byte header that Level2 builds for "x".
    h[24] = 200;
    EXPECT_FALSE(LhaMemberPath(h.data(), h.size(), path));
    for (uint8_t too_short : {1, 2}) {  // smaller than its own type and next size
        h = Level2({{0x01, "x"}});
        h[24] = too_short;
        EXPECT_FALSE(LhaMemberPath(h.data(), h.size(), path)) << int(too_short);
    }
    h = Level0("abc");
    // A name length of 250, when only 5 bytes follow offset 22.
    h[21] = 250;
    EXPECT_FALSE(LhaMemberPath(h.data(), h.size(), path));
    // The same header cut to 10 bytes ends before the name length at byte 21.
    EXPECT_FALSE(LhaMemberPath(h.data(), 10, path));
}

}  // namespace
