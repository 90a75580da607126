// The update list: lines, the comparison with the previous list, the record of a fetched file
// and the temporary name of a download.
#include "host/ghosts/updatelist.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Paths(const std::vector<tupdateline>& lines)
{
    std::vector<std::string> out;
    for (const tupdateline& l : lines)
        out.push_back(l.path);
    return out;
}

TEST(UpdateList, LinesAndFields)
{
    const std::vector<tupdateline> lines =
        ParseUpdateList("a.txt\x01" "111\x01\r\nsub/b.txt\x01" "222\x01\n\r\n\x01" "333\x01\r\nlast\x01" "444");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].path, "a.txt");
    EXPECT_EQ(lines[0].md5, "111");
    EXPECT_EQ(lines[0].text, "a.txt\x01" "111\x01");
    EXPECT_EQ(lines[1].path, "sub/b.txt");
    EXPECT_EQ(lines[2].path, "last");
    EXPECT_EQ(lines[2].md5, "444");
    EXPECT_EQ(UpdateListLine("x/y", "abc"), "x/y\x01" "abc\x01");
}

TEST(UpdateList, FilesToFetchKeepTheNewOrder)
{
    const auto list = [](const std::string& text) { return ParseUpdateList(text); };
    struct row {
        const char* fresh;
        const char* previous;
        std::vector<std::string> fetched;
    };
    const row rows[] = {
        // No previous list: everything.
        {"b\x01" "1\x01\r\na\x01" "2\x01\r\n", "", {"b", "a"}},
        // All the same: nothing.
        {"b\x01" "1\x01\r\na\x01" "2\x01\r\n", "a\x01" "2\x01\r\nb\x01" "1\x01\r\n", {}},
        // A changed MD5 and a new path.
        {"b\x01" "1\x01\r\na\x01" "3\x01\r\nc\x01" "4\x01\r\n", "a\x01" "2\x01\r\nb\x01" "1\x01\r\n", {"a", "c"}},
        // Paths compare byte for byte.
        {"A\x01" "1\x01\r\n", "a\x01" "1\x01\r\n", {"A"}},
        // A path recorded twice (the list and a fetched file) matches either line.
        {"a\x01" "5\x01\r\n", "a\x01" "2\x01\r\na\x01" "5\x01\r\n", {}},
    };
    for (const row& r : rows)
        EXPECT_EQ(Paths(FilesToFetch(list(r.fresh), list(r.previous))), r.fetched) << r.fresh;
}

TEST(UpdateList, RecordReplacesTheLineOfThePath)
{
    const tupdateline line = ParseUpdateList("b\x01" "9\x01")[0];
    EXPECT_EQ(RecordUpdateLine("a\x01" "1\x01\r\nb\x01" "2\x01\r\nc\x01" "3\x01\r\n", line),
              "a\x01" "1\x01\r\nc\x01" "3\x01\r\nb\x01" "9\x01\r\n");
    EXPECT_EQ(RecordUpdateLine("", line), "b\x01" "9\x01\r\n");
}

TEST(UpdateList, TemporaryNames)
{
    EXPECT_EQ(TemporaryUpdateName("C:\\g\\a.txt"), "C:\\g\\a.tx2");
    // A name ending in "2" would be the name itself.
    EXPECT_EQ(TemporaryUpdateName("C:\\g\\data.bz2"), "C:\\g\\data.bz2~");
    // A double-byte last character goes whole.
    EXPECT_EQ(TemporaryUpdateName("C:\\g\\x\x83\x5c"), "C:\\g\\x2");
    EXPECT_EQ(TemporaryUpdateName("C:\\g\\x\x83\x41"), "C:\\g\\x2");
}

// The download's name beside the file is one no file has; the usual one while it is free.
TEST(UpdateList, TemporaryNamesNeverFallOnAFileThatIsThere)
{
    std::set<std::string> files;
    const auto taken = [&files](const std::string& name) { return files.count(name) > 0; };
    EXPECT_EQ(FreeTemporaryUpdateName("data1", taken), "data2");
    files = {"data2"};
    EXPECT_EQ(FreeTemporaryUpdateName("data1", taken), "data1~");
    files = {"data2", "data1~", "data1~2~"};
    EXPECT_EQ(FreeTemporaryUpdateName("data1", taken), "data1~3~");
    files = {"notes.tx2"};
    EXPECT_EQ(FreeTemporaryUpdateName("notes.txt", taken), "notes.txt~");
    files = {"dic/words.da2"};
    EXPECT_EQ(FreeTemporaryUpdateName("dic/words.dat", taken), "dic/words.dat~");
    // A name ending in "2" starts from the name and "~".
    files = {"data.bz2~"};
    EXPECT_EQ(FreeTemporaryUpdateName("data.bz2", taken), "data.bz2~2~");
    // No free name at all: none is given.
    EXPECT_EQ(FreeTemporaryUpdateName("data1", [](const std::string&) { return true; }), "");
}

}  // namespace
