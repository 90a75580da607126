/*
 * Tests the file helpers on real files in a TestFolder that each test creates. It covers
 * existence, size, date and listing queries, folder creation with double-byte names, the write
 * modes of WriteTextFile and WriteStreamToFile, log trimming, reading an MP3 tag title, and the
 * message-box seam. Results are read back through TestFolder::Read or through the helpers
 * themselves, so a test exercises the writer and the reader together.
 */
#include "foundation/filehelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/exceptions.h"
#include "core/messagebox.h"
#include "core/stream.h"
#include "tests/common/testfolder.h"

namespace {

using testing_support::TestFolder;

TEST(FileHelpers, ProgramFolders)
{
    const std::string app = AppFolder();
    ASSERT_FALSE(app.empty());
    EXPECT_EQ(app.back(), '\\');
    EXPECT_EQ(LogFolder(), app + "log\\");
    // Expected to be the running test program's own name without its extension.
    EXPECT_EQ(LowerExeName(), "foundation_test");
}

TEST(FileHelpers, ExistenceAndFolders)
{
    TestFolder dir;
    dir.Write("f.txt", "12345");
    EXPECT_TRUE(IsExistingFile(dir.File("f.txt")));
    EXPECT_FALSE(IsExistingFile(dir.File("none")));
    // A folder is not an existing file, and below, a file is not an existing folder.
    EXPECT_FALSE(IsExistingFile(dir.Path()));
    EXPECT_TRUE(FolderExists(dir.Path()));
    EXPECT_FALSE(FolderExists(dir.File("f.txt")));
    EXPECT_EQ(FileSizeOf(dir.File("f.txt")), 5);
    // A missing file gives size -1 and write stamp 0 instead of an error.
    EXPECT_EQ(FileSizeOf(dir.File("none")), -1);
    EXPECT_NE(FileWriteStamp(dir.File("f.txt")), 0u);
    EXPECT_EQ(FileWriteStamp(dir.File("none")), 0u);

    // The trailing backslash makes the last name a folder too, so a, b and c are all created.
    ForceFolders(dir.File("a\\b\\c\\"));
    EXPECT_TRUE(FolderExists(dir.File("a\\b\\c")));

    dir.Write("a\\one", "1");
    dir.Write("a\\two", "2");
    tstringlistex list;
    list.Add("stale");
    // The "stale" entry is gone afterwards because the list is replaced. Names come back as full
    // paths in no fixed order, hence the sort.
    ListFilesInFolder(dir.File("a") + "\\", list);
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Get(i));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{dir.File("a\\one"), dir.File("a\\two")}));
    // A missing folder leaves the list empty, not unchanged.
    ListFilesInFolder(dir.File("missing"), list);
    EXPECT_EQ(list.Count(), 0);
}

// Folder names ending in a double-byte character whose trail byte looks like a lead byte (日 is
// 93 FA, 月 8C 8E, 美 94 FC): the "\" after it is a separator of its own.
TEST(FileHelpers, FoldersEndingInADoubleByteCharacter)
{
    TestFolder dir;
    for (const std::string name : {"\x93\xFA", "\x8C\x8E", "q\x94\xFC", "\x83\x5C"}) {  // 日 月 q美 ソ
        // Each name appears twice in the path: once just before a separator in the middle and once
        // before the trailing one.
        const std::string nested = dir.File("p" + name + "\\x\\" + name + "\\");
        ForceFolders(nested);
        EXPECT_TRUE(FolderExists(nested)) << name;
        EXPECT_TRUE(FolderExists(dir.File("p" + name))) << name;

        WriteTextFile(nested + "a.txt", "1", "an");
        tstringlistex list;
        ListFilesInFolder(nested, list);
        ASSERT_EQ(list.Count(), 1) << name;
        EXPECT_EQ(list.Get(0), nested + "a.txt") << name;
    }
}

TEST(FileHelpers, FileDates)
{
    TestFolder dir;
    dir.Write("f", "x");
    const int32_t date = FileDateOf(dir.File("f"));
    EXPECT_NE(date, -1);
    EXPECT_EQ(FileDateOf(dir.File("none")), -1);
    // 2001-02-03 04:05:06 as a packed date-time.
    const int32_t packed = static_cast<int32_t>(((21u << 9 | 2u << 5 | 3u) << 16) | (4u << 11 | 5u << 5 | 3u));
    SetFileDateOf(dir.File("f"), packed);
    EXPECT_EQ(FileDateOf(dir.File("f")), packed);
    // -1 leaves the stored date as it was.
    SetFileDateOf(dir.File("f"), -1);
    EXPECT_EQ(FileDateOf(dir.File("f")), packed);
}

TEST(FileHelpers, Mp3Title)
{
    TestFolder dir;
    // 3 + 9 + 21 + 95 = 128 bytes, placed at the end of the file after 300 bytes of data. The
    // 30-byte title field, "  My Song" plus 21 spaces, must come back without its leading and
    // trailing spaces.
    std::string tag = "TAG" + std::string("  My Song") + std::string(21, ' ') + std::string(95, '\0');
    dir.Write("song.mp3", std::string(300, '\x55') + tag);
    EXPECT_EQ(ReadMp3Title(dir.File("song.mp3")), "My Song");
    // A file shorter than 128 bytes has no tag, even though it begins with "TAG".
    dir.Write("short.mp3", "TAGabc");
    EXPECT_EQ(ReadMp3Title(dir.File("short.mp3")), "");
    dir.Write("untagged.mp3", std::string(500, 'a'));
    EXPECT_EQ(ReadMp3Title(dir.File("untagged.mp3")), "");
    EXPECT_EQ(ReadMp3Title(dir.File("none.mp3")), "");
}

TEST(FileHelpers, WriteTextFileModes)
{
    TestFolder dir;
    const std::string f = dir.File("log.txt");
    WriteTextFile(f, "one", "a");  // a missing file is created
    WriteTextFile(f, "two", "a");
    // "a" appends the text plus a line break, creating the file if it is missing.
    EXPECT_EQ(dir.Read("log.txt"), "one\r\ntwo\r\n");
    WriteTextFile(f, "raw", "b");
    WriteTextFile(f, "more", "zz");
    // "b" appends the raw text without a line break, and so does the unlisted mode "zz".
    EXPECT_EQ(dir.Read("log.txt"), "one\r\ntwo\r\nrawmore");
    WriteTextFile(f, "new", "an");
    // "an" replaces the file with the text and a line break. "bn" replaces it raw, and with empty
    // text it leaves an empty file.
    EXPECT_EQ(dir.Read("log.txt"), "new\r\n");
    WriteTextFile(f, "", "bn");
    EXPECT_TRUE(dir.Exists("log.txt"));
    EXPECT_EQ(dir.Read("log.txt"), "");
    WriteTextFile(f, "", "a");
    // Appending empty text in "a" mode adds no line break.
    EXPECT_EQ(dir.Read("log.txt"), "");

    // The name part is made safe: a ":" cannot reach an alternate stream.
    WriteTextFile(dir.File("x:y.txt"), "s", "bn");
    EXPECT_EQ(dir.Read("x_y.txt"), "s");

    TMemoryStream m(std::string("abc"));
    m.SetPosition(2);
    WriteStreamToFile(dir.File("s.bin"), m, "bn");
    // The stream position of 2 is ignored: both calls write all of "abc", and the second call
    // appends because of "b".
    WriteStreamToFile(dir.File("s.bin"), m, "b");
    EXPECT_EQ(dir.Read("s.bin"), "abcabc");

    // A missing folder is not created; both append and replace modes throw EInOutError.
    EXPECT_THROW(WriteTextFile(dir.File("nofolder\\x.txt"), "x", "a"), EInOutError);
    EXPECT_THROW(WriteTextFile(dir.File("nofolder\\x.txt"), "x", "bn"), EInOutError);
}

TEST(FileHelpers, KeepLastLines)
{
    TestFolder dir;
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "line" + std::to_string(i) + "\r\n";
    dir.Write("talk.log", text);
    KeepLastLines(dir.File("talk.log"), 2);
    EXPECT_EQ(dir.Read("talk.log"), "line998\r\nline999\r\n");
    KeepLastLines(dir.File("talk.log"), 5);
    // Asking for more lines than the file holds leaves it unchanged, and trimming a missing file
    // does not create it.
    EXPECT_EQ(dir.Read("talk.log"), "line998\r\nline999\r\n");
    KeepLastLines(dir.File("none.log"), 5);
    EXPECT_FALSE(dir.Exists("none.log"));
}

std::string last_box;
int RecordBox(const std::string& text, const std::string&, unsigned)
{
    last_box = text;
    return IDOK;
}

TEST(FileHelpers, InfoBoxGoesThroughTheSeam)
{
    // The handler is removed again before the check, so later code gets the normal boxes.
    SetMessageBoxHandler(RecordBox);
    InfoBox("hello");
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(last_box, "hello");
}

}  // namespace
