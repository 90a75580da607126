// UnZip32.dll and unlha32.dll loaded by name, driven with the host's exact command lines, over
// fixtures that make_archives.py writes at build time (zipfile, jlha and a small -lh0- writer).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/testfolder.h"
#include "tests/common/win32files.h"

namespace {

using testing_support::BinaryPath;
using testing_support::PathExists;
using testing_support::ReadWholeFile;
using testing_support::TestFolder;

using ArchiverEntry = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
using ModeEntry = BOOL(WINAPI*)(BOOL);

std::string Fixture(const std::string& name)
{
    return BinaryPath("archives/" + name);
}

std::string Quote(const std::string& s)
{
    return "\"" + s + "\"";
}

const std::string kSjisName = "\x83\x5C\x83\x74\x83\x67\x95\x5C\x8E\xA6.txt";  // a 0x5C trail byte twice

std::string Body()
{
    std::string s;
    for (int i = 0; i < 40000; ++i)
        s += static_cast<char>((i * 7 + i / 253) % 251);
    return s;
}

std::string Text()
{
    std::string s;
    for (int i = 0; i < 900; ++i)
        s += "line " + std::to_string(i) + " of the member text\r\n";
    return s;
}

// Every file and folder below a folder, as relative paths.
void ListTree(const std::string& folder, std::vector<std::string>& out)
{
    testing_support::WalkTree(folder, [&](const std::string& relative, bool) { out.push_back(relative); });
}

class Archiver {
public:
    explicit Archiver(const char* dll) : module_(LoadLibraryA(dll)) {}
    ~Archiver()
    {
        if (module_)
            FreeLibrary(module_);
    }
    HMODULE module() const { return module_; }
    template <class T>
    T Entry(const char* name) const { return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module_, name))); }

private:
    HMODULE module_;
};

struct Kind {
    const char* dll;
    const char* entry;
    const char* switches_all;      // before the quoted items
    const char* switches_single;
};

const Kind kZip{"UnZip32.dll", "UnZip", "-x --i -o ", "-x --i -o "};
const Kind kLha{"unlha32.dll", "Unlha", "x -n -u0 ", "x -n -u0 -+ "};

// Runs one archiver with the host's command line; returns its result.
int Extract(const Kind& kind, const std::string& archive, const std::string& folder, const char* only = nullptr,
        std::string* message = nullptr)
{
    Archiver a(kind.dll);
    EXPECT_NE(a.module(), nullptr) << kind.dll;
    auto entry = a.Entry<ArchiverEntry>(kind.entry);
    EXPECT_NE(entry, nullptr);
    if (!entry)
        return -1;
    std::string line = std::string(only ? kind.switches_single : kind.switches_all) + Quote(archive) + " " + Quote(folder + "\\");
    if (only)
        line += " " + Quote(only);
    char buffer[1024];
    std::memset(buffer, 0, sizeof buffer);
    const int result = entry(nullptr, line.c_str(), buffer, 1023);
    if (message)
        *message = buffer;
    return result;
}

TEST(ArchiverDlls, ExportTheirEntriesByPlainName)
{
    for (const char* dll : {"UnZip32.dll", "unlha32.dll"}) {
        Archiver a(dll);
        ASSERT_NE(a.module(), nullptr) << dll;
        const std::string stem = std::string(dll) == "UnZip32.dll" ? "UnZip" : "Unlha";
        for (const std::string& name : {stem, stem + "SetBackGroundMode", stem + "SetCursorMode"})
            EXPECT_NE(GetProcAddress(a.module(), name.c_str()), nullptr) << name;
        auto mode = a.Entry<ModeEntry>((stem + "SetBackGroundMode").c_str());
        EXPECT_TRUE(mode(FALSE));
        EXPECT_TRUE(a.Entry<ModeEntry>((stem + "SetCursorMode").c_str())(FALSE));
    }
}

// Every member of each good archive, with its bytes and folders.
TEST(ArchiverDlls, ExtractEveryMemberOfGoodArchives)
{
    struct Row {
        const Kind* kind;
        const char* archive;
        bool sjis;
    } rows[] = {
        {&kZip, "stored.zip", true}, {&kZip, "deflate.zip", true}, {&kLha, "lh5_level0.lzh", false},
        {&kLha, "lh6_level1.lzh", false}, {&kLha, "lh7_level2.lzh", false},
    };
    for (const Row& r : rows) {
        TestFolder out("arc");
        // The destination is created when missing; an older file of a member's name is replaced.
        const std::string dest = out.File("new\\ghost");
        std::string message;
        ASSERT_EQ(Extract(*r.kind, Fixture(r.archive), dest, nullptr, &message), 0) << r.archive << ": " << message;
        EXPECT_EQ(ReadWholeFile(dest + "\\install.txt"), "type,ghost\r\nname,test\r\n") << r.archive;
        EXPECT_EQ(ReadWholeFile(dest + "\\sub\\body.bin"), Body()) << r.archive;
        EXPECT_EQ(ReadWholeFile(dest + "\\sub\\deeper\\text.txt"), Text()) << r.archive;
        if (r.sjis) {
            EXPECT_EQ(ReadWholeFile(dest + "\\" + kSjisName), "shift-jis name\r\n") << r.archive;
        }
        std::vector<std::string> tree;
        ListTree(dest, tree);
        EXPECT_EQ(tree.size(), r.sjis ? 6u : 5u) << r.archive;
        for (const std::string& t : tree)
            EXPECT_EQ(t.find(".tmp"), std::string::npos) << r.archive << ": " << t;
        // Again over the files now there: replaced in place.
        ASSERT_EQ(Extract(*r.kind, Fixture(r.archive), dest), 0) << r.archive;
        EXPECT_EQ(ReadWholeFile(dest + "\\sub\\body.bin"), Body()) << r.archive;
    }
}

// Extracted files keep the time the archive gives them.
TEST(ArchiverDlls, MembersKeepTheirTimes)
{
    TestFolder zip("arc");
    ASSERT_EQ(Extract(kZip, Fixture("stored.zip"), zip.Path()), 0);
    TestFolder lzh("arc");
    ASSERT_EQ(Extract(kLha, Fixture("level2dirs.lzh"), lzh.Path()), 0);
    auto written = [](const std::string& path, bool local) {
        SYSTEMTIME t{};
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME utc{}, shown{};
        GetFileTime(h, nullptr, nullptr, &utc);
        CloseHandle(h);
        if (local)
            FileTimeToLocalFileTime(&utc, &shown);
        else
            shown = utc;
        FileTimeToSystemTime(&shown, &t);
        char text[32];
        snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
        return std::string(text);
    };
    EXPECT_EQ(written(zip.File("install.txt"), true), "2020-01-02 03:04:06");        // DOS time, local
    EXPECT_EQ(written(lzh.File("sub\\deeper\\text.txt"), false), "2020-09-13 12:26:40");  // Unix time 1600000000
}

TEST(ArchiverDlls, ExtractInstallTxtAlone)
{
    for (const auto& r : {std::make_pair(&kZip, "deflate.zip"), std::make_pair(&kLha, "lh5_level0.lzh"),
                          std::make_pair(&kLha, "lh7_level2.lzh")}) {
        TestFolder out("arc");
        ASSERT_EQ(Extract(*r.first, Fixture(r.second), out.Path(), "install.txt"), 0) << r.second;
        std::vector<std::string> tree;
        ListTree(out.Path(), tree);
        EXPECT_EQ(tree, std::vector<std::string>{"install.txt"}) << r.second;
        // "install.txt" names the member at the root only.
        TestFolder none("arc");
        EXPECT_NE(Extract(*r.first, Fixture(r.second), none.Path(), "text.txt"), 0) << r.second;
    }
}

TEST(ArchiverDlls, NamesInTheCodePage)
{
    struct Row {
        const Kind* kind;
        const char* archive;
        std::string name;
        const char* bytes;
    } rows[] = {
        {&kZip, "trail5c.zip", kSjisName, "trail byte\r\n"},    // "\" as a trail byte stays in the name
        {&kLha, "trail5c.lzh", kSjisName, "trail byte\r\n"},
        {&kZip, "utf8.zip", kSjisName, "utf-8 name\r\n"},       // flagged UTF-8, written in code page 932
        {&kLha, "level2dirs.lzh", "sub\\deeper\\text.txt", nullptr},  // folders joined from the directory field
    };
    for (const Row& r : rows) {
        TestFolder out("arc");
        std::string message;
        ASSERT_EQ(Extract(*r.kind, Fixture(r.archive), out.Path(), nullptr, &message), 0) << r.archive << ": " << message;
        EXPECT_EQ(ReadWholeFile(out.Path() + "\\" + r.name), r.bytes ? std::string(r.bytes) : Text()) << r.archive;
    }
    TestFolder out("arc");
    ASSERT_EQ(Extract(kLha, Fixture("level2dirs.lzh"), out.Path()), 0);
    EXPECT_TRUE(GetFileAttributesA((out.Path() + "\\empty").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

// Refused archives write nothing at all: the good member before the bad one is not there either.
TEST(ArchiverDlls, RefuseHostileArchivesBeforeWritingAnything)
{
    std::vector<std::pair<const Kind*, std::string>> rows;
    for (const char* tag : {"parent", "deep_parent", "drive", "rooted", "unc", "stream", "dot_folder", "device", "control"}) {
        rows.push_back({&kZip, std::string("hostile_") + tag + ".zip"});
        rows.push_back({&kLha, std::string("hostile_") + tag + ".lzh"});
    }
    rows.push_back({&kLha, "hostile_dirfield.lzh"});   // ".." through the level-2 directory field
    rows.push_back({&kZip, "encrypted.zip"});
    rows.push_back({&kZip, "link.zip"});
    rows.push_back({&kZip, "device.zip"});
    rows.push_back({&kLha, "unsupported.lzh"});        // a method outside -lh0- to -lh7-
    rows.push_back({&kZip, "truncated.zip"});          // no central directory
    rows.push_back({&kLha, "truncated.lzh"});          // data cut short
    for (const auto& r : rows) {
        TestFolder root("arc");
        const std::string dest = root.File("d");
        std::string message;
        EXPECT_NE(Extract(*r.first, Fixture(r.second), dest, nullptr, &message), 0) << r.second;
        EXPECT_FALSE(message.empty()) << r.second;
        std::vector<std::string> tree;
        ListTree(root.Path(), tree);
        EXPECT_TRUE(tree.empty()) << r.second << ": " << (tree.empty() ? "" : tree[0]);
    }
}

// Damage found while extracting: the members before stay whole, the damaged one never appears
// under its name, and no temporary file is left.
TEST(ArchiverDlls, DamagedMembersNeverReachTheirNames)
{
    struct Row {
        const Kind* kind;
        const char* archive;
        const char* good;       // extracted before the damage
        const char* bad;        // must not exist
    } rows[] = {
        {&kZip, "crc.zip", "install.txt", "sub\\deeper\\text.txt"},
        {&kLha, "crc.lzh", "ok.txt", "bad.txt"},
        {&kZip, "blocked.zip", "first.txt", "sub\\x.txt"},    // "sub" is a file: the member cannot be written
        {&kLha, "blocked.lzh", "first.txt", "sub\\x.txt"},
    };
    for (const Row& r : rows) {
        TestFolder out("arc");
        std::string message;
        EXPECT_NE(Extract(*r.kind, Fixture(r.archive), out.Path(), nullptr, &message), 0) << r.archive;
        EXPECT_TRUE(PathExists(out.Path() + "\\" + r.good)) << r.archive;
        EXPECT_FALSE(PathExists(out.Path() + "\\" + r.bad)) << r.archive;
        std::vector<std::string> tree;
        ListTree(out.Path(), tree);
        for (const std::string& t : tree)
            EXPECT_EQ(t.find(".tmp"), std::string::npos) << r.archive << ": " << t;
    }
    // An older file under the damaged member's name stays as it was.
    TestFolder out("arc");
    CreateDirectoryA(out.File("sub").c_str(), nullptr);
    CreateDirectoryA(out.File("sub\\deeper").c_str(), nullptr);
    out.Write("sub\\deeper\\text.txt", "old");
    EXPECT_NE(Extract(kZip, Fixture("crc.zip"), out.Path()), 0);
    EXPECT_EQ(out.Read("sub\\deeper\\text.txt"), "old");
}

TEST(ArchiverDlls, WriteTheOutputBufferWithinItsSize)
{
    for (const Kind* kind : {&kZip, &kLha}) {
        Archiver a(kind->dll);
        auto entry = a.Entry<ArchiverEntry>(kind->entry);
        ASSERT_NE(entry, nullptr);
        char buffer[64];
        std::memset(buffer, 0x55, sizeof buffer);
        EXPECT_NE(entry(nullptr, "-q \"missing\" \"t\"", buffer, 8), 0);
        EXPECT_EQ(buffer[7], '\0');
        for (size_t i = 8; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0x55) << kind->dll << " wrote past the size at " << i;
        std::memset(buffer, 0x55, sizeof buffer);
        EXPECT_NE(entry(nullptr, "-q \"missing\" \"t\"", buffer, 0), 0);
        EXPECT_EQ(buffer[0], 0x55);
        EXPECT_NE(entry(nullptr, nullptr, nullptr, 0), 0);
        TestFolder out("arc");
        const std::string missing = std::string(kind->switches_all) + Quote(out.File("none.zip")) + " " + Quote(out.Path());
        EXPECT_NE(entry(nullptr, missing.c_str(), nullptr, 0), 0);
    }
}

}  // namespace
