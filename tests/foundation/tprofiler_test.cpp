/*
 * Exercises tprofiler, a key,value store held one entry per line and saved when flushed or
 * released. Each test builds files in a DataFolder, opens a store on them, reads and writes, then
 * reads the bytes back. Together they cover line order, key matching, numeric reads, refused
 * input, brace-delimited sections, plain and scrambled file variants with their twins, merging,
 * another separator and failed saves. A failed Flush throws ProgramEnd. ReleaseFailed reports a
 * store that could not save on release, and reads false again once read.
 */
#include "foundation/tprofiler.h"

#include <gtest/gtest.h>

#include "foundation/datafilecodec.h"
#include "foundation/datafileio.h"
#include "core/programend.h"
#include "tests/foundation/datafiletest.h"

#ifdef _WIN32
#include <windows.h>

#include <thread>

#include "foundation/filehelpers.h"
#include "core/messagebox.h"
#endif

namespace {

using datafile_test::DataFolder;
using datafile_test::Items;
using datafile_test::SettingsLines;

TEST(Profiler, NewestLineFirst)
{
    // Writes land at the top, so rewriting "a" moves it above "b". The file read after the store
    // leaves scope holds a,3 then b,2.
    DataFolder dir;
    {
        tprofiler p(dir.File("p.txt"));
        p.WriteString("a", "1");
        p.WriteString("b", "2");
        p.WriteInteger("a", 3);
    }
    EXPECT_EQ(dir.Read("p.txt"), "a,3\r\nb,2\r\n");

    // With a duplicate key, reads and writes use the first line only, and the second "a" line
    // survives untouched.
    dir.Write("h.txt", "a,1\r\na,2\r\n");
    {
        tprofiler p(dir.File("h.txt"));
        EXPECT_EQ(p.ReadString("a", "x"), "1");
        p.WriteString("a", "5");
    }
    EXPECT_EQ(dir.Read("h.txt"), "a,5\r\na,2\r\n");
}

TEST(Profiler, KeyMatching)
{
    DataFolder dir;
    // The lines are indexed from 0: "name2,x", "name", "a,b,c" and "flag,\x01".
    dir.Write("k.txt", "name2,x\r\nname\r\na,b,c\r\nflag,\x01\r\n");
    tprofiler p(dir.File("k.txt"));
    EXPECT_EQ(p.ReadString("name", "d"), "name");  // a line that is the key alone
    EXPECT_EQ(p.LastIndex(), 1);
    EXPECT_EQ(p.ReadString("name2", "d"), "x");
    // After this missed lookup, LastIndex is 4, the number of lines.
    EXPECT_EQ(p.ReadString("Name2", "d"), "d");    // keys keep their case
    EXPECT_EQ(p.LastIndex(), 4);
    EXPECT_EQ(p.ReadString("a", "d"), "b,c");      // a value holding the separator is whole
    EXPECT_FALSE(p.KeyExists("flag"));             // a value that is exactly 0x01 counts as missing
    EXPECT_TRUE(p.KeyExists("a"));
    // FindKeyByValue compares whole values, so "b" does not match the stored "b,c".
    EXPECT_EQ(p.FindKeyByValue("b,c", "none"), "a");
    EXPECT_EQ(p.FindKeyByValue("b", "none"), "none");
    EXPECT_FALSE(p.Changed());
    // TakeString returns the value and removes its line, which marks the store changed.
    EXPECT_EQ(p.TakeString("a", "d"), "b,c");
    EXPECT_EQ(p.ReadString("a", "d"), "d");
    EXPECT_TRUE(p.Changed());
}

TEST(Profiler, NumbersAndFlags)
{
    struct Case { const char* value; int32_t number; bool flag; };
    // Integers allow a leading blank and a "$" hex prefix. A trailing blank, trailing letters or a
    // value beyond int32 give the default, and "$FFFFFFFF" wraps to -1. Only "0" reads false, but
    // the default passed is true, so the non-numeric rows do not show whether ReadBool fell back
    // to it.
    const Case cases[] = {
        {"7x", -9, true},       {" 7", 7, true},          {"$10", 16, true},   {"-12", -12, true},
        {"2", 2, true},         {"0", 0, false},          {"word", -9, true},  {"", -9, true},
        {"2147483648", -9, true}, {"-2147483648", INT32_MIN, true}, {"$FFFFFFFF", -1, true}, {"7 ", -9, true},
    };
    DataFolder dir;
    tprofiler p(dir.File("n.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        p.WriteString("v", c.value);
        EXPECT_EQ(p.ReadInteger("v", -9), c.number);
        EXPECT_EQ(p.ReadBool("v", true), c.flag);
    }
    EXPECT_EQ(p.ReadInteger("missing", 4), 4);
    EXPECT_FALSE(p.ReadBool("missing", false));
    // WriteBool stores true as "1".
    p.WriteBool("b", true);
    EXPECT_EQ(p.ReadString("b", ""), "1");
    p.WriteString("x", "\x01");
    EXPECT_FALSE(p.KeyExists("x"));
}

TEST(Profiler, ValuesCannotAddLines)
{
    DataFolder dir;
    {
        tprofiler p(dir.File("m.txt"));
        p.WriteString("ghostname", "mine");
        // Each CR, LF and NUL in a value becomes a space, so the CRLF turns into two spaces and
        // the value stays on one line.
        p.WriteString("username", std::string("a\r\nghostname,evil\nb\rc\0d", 23));
        p.WriteString("key\r\nghostname", "evil");
        p.WriteString("ghostname,x", "evil");  // a key holding the separator cannot be stored
        p.WriteString("", "evil");
        p.AddLine("raw\r\nghostname,evil");
    }
    tprofiler p(dir.File("m.txt"));
    // Reopened from disk, none of the writes above produced a line that reads as a second
    // ghostname value.
    EXPECT_EQ(p.ReadString("ghostname", ""), "mine");
    EXPECT_EQ(p.ReadString("username", ""), std::string("a  ghostname,evil b c d"));
    EXPECT_EQ(p.Lines().Count(), 4);
}

TEST(Profiler, SectionsAndBlocksWithJapanese)
{
    DataFolder dir;
    // The fixture has a section named by a whole line, a block opened by "{ open" and closed by
    // "close }", and values whose trail bytes equal the brace bytes.
    dir.Write("lang.txt",
              "name,\x93\xfa\x96\x7b\x8c\xea\r\n"
              "popupmenu.strings.old\r\n"
              "popupmenu.strings\r\n"
              "{\r\n"
              "menu.caption,\x83\x81\x83\x6a\x83\x85\x81\x5b\x83\x7d\r\n"  // ends in trail byte "}"
              "quit.caption,\x83\x7b\x83\x5e\x83\x93\r\n"                   // trail byte "{"
              "}\r\n"
              "after,1\r\n"
              "surface0,x\r\n"
              "{ open\r\n"
              "element,\x83\x7d\r\n"
              "close }\r\n"
              "tail,2\r\n"
              "\x83\x7d\x83\x7b\x90\xdd\x92\xe8\r\n"  // a section named in katakana with brace trail bytes
              "{\r\n"
              "\x83\x7d,\x83\x7b\r\n"
              "}\r\n");
    tprofiler p(dir.File("lang.txt"));
    tstringlistex out;
    // A section is the block after the line equal to the name, and its brace lines are left out of
    // the output.
    p.ExtractSection(out, "popupmenu.strings");
    EXPECT_EQ(Items(out), (std::vector<std::string>{"menu.caption,\x83\x81\x83\x6a\x83\x85\x81\x5b\x83\x7d",
                                                    "quit.caption,\x83\x7b\x83\x5e\x83\x93"}));
    p.ExtractSection(out, "popupmenu");  // only part of a longer line
    EXPECT_EQ(out.Count(), 0);
    EXPECT_EQ(p.ReadString("surface0", ""), "x");
    // ReadBlock reads the block after the line the previous lookup found, here "surface0,x", and
    // accepts brace lines that carry extra words.
    EXPECT_TRUE(p.ReadBlock(out));
    EXPECT_EQ(Items(out), std::vector<std::string>{"element,\x83\x7d"});
    EXPECT_EQ(p.ReadString("name", ""), "\x93\xfa\x96\x7b\x8c\xea");
    p.ExtractSection(out, "\x83\x7d\x83\x7b\x90\xdd\x92\xe8");
    EXPECT_EQ(Items(out), std::vector<std::string>{"\x83\x7d,\x83\x7b"});

    // CreateSection gives a store over one section's lines. Neither its Flush nor its release
    // changes the file, as the read below shows.
    auto section = tprofiler::CreateSection(dir.File("lang.txt"), "popupmenu.strings");
    EXPECT_EQ(section->ReadString("quit.caption", ""), "\x83\x7b\x83\x5e\x83\x93");
    section->WriteString("quit.caption", "changed");
    section->Flush();
    section.reset();
    EXPECT_EQ(tprofiler(dir.File("lang.txt")).ReadString("quit.caption", ""), "\x83\x7b\x83\x5e\x83\x93");
}

TEST(Profiler, OnlyChangedStoresAreWritten)
{
    DataFolder dir;
    // Only the .dft copy exists, and opening "settings.txt" resolves to it, as Path shows.
    dir.Place("settings.dft");
    const std::string before = dir.Read("settings.dft");
    {
        tprofiler p(dir.File("settings.txt"));
        EXPECT_EQ(p.Path(), dir.File("settings.dft"));
        EXPECT_EQ(p.ReadString("variant", ""), "dft");
    }
    // Reading alone leaves the file byte-identical and creates no .txt.
    EXPECT_EQ(dir.Read("settings.dft"), before);
    EXPECT_FALSE(dir.Exists("settings.txt"));
}

TEST(Profiler, OpeningTwiceKeepsSettings)
{
    // Each legacy or scrambled variant, opened as a plain store: read, reopened, written,
    // reopened: the settings survive every step.
    for (const char* fixture : {"settings.ddt", "settings.dat", "settings.dft", "settings.thl", "settings.det"}) {
        SCOPED_TRACE(fixture);
        DataFolder dir;
        dir.Place(fixture);
        // "settings." is 9 characters, so substr(9) yields the extension, for example "ddt", which
        // each fixture stores under "variant".
        const std::string variant = std::string(fixture).substr(9);
        for (int round = 0; round < 2; ++round) {
            // Each fixture is opened twice both before and after a write, so whatever the first
            // open converts must still read the same on the next.
            tprofiler p(dir.File("settings.txt"));
            EXPECT_EQ(p.ReadString("variant", ""), variant);
            EXPECT_EQ(p.ReadString("username", ""), "\x96\xbc\x91\x4f");
        }
        {
            tprofiler p(dir.File("settings.txt"));
            p.WriteString("messagespeed", "80");
        }
        for (int round = 0; round < 2; ++round) {
            tprofiler p(dir.File("settings.txt"));
            EXPECT_EQ(p.ReadString("variant", ""), variant);
            EXPECT_EQ(p.ReadString("messagespeed", ""), "80");
            EXPECT_EQ(p.ReadString("username", ""), "\x96\xbc\x91\x4f");
        }
        EXPECT_TRUE(dir.Exists("settings.txt"));  // a plain store saves plain text
    }
}

TEST(Profiler, ScrambledStoresRoundTrip)
{
    for (const char* name : {"store.thl", "store.dft", "store.det"}) {
        SCOPED_TRACE(name);
        DataFolder dir;
        for (int round = 0; round < 3; ++round) {
            // The second argument opens a scrambled store, and for these extensions Path keeps the
            // given name.
            tprofiler p(dir.File(name), true);
            EXPECT_EQ(p.Path(), dir.File(name));
            // count goes 0, 1, 2 across the rounds, which shows each release saved the store.
            EXPECT_EQ(p.ReadInteger("count", 0), round);
            EXPECT_EQ(p.ReadString("name", "\x96\xbc\x91\x4f"), "\x96\xbc\x91\x4f");
            p.WriteInteger("count", round + 1);
            p.WriteString("name", "\x96\xbc\x91\x4f");
        }
        // The saved bytes never hold the key text "count" in the clear.
        EXPECT_EQ(dir.Read(name).find("count"), std::string::npos);
    }
}

TEST(Profiler, CreationTidiesTwins)
{
    DataFolder dir;
    dir.Write("a.txt", "k,txt\r\n");
    dir.Write("a.dft", "stale");
    // Opening the .txt removes the stale .dft twin.
    EXPECT_EQ(tprofiler(dir.File("a.txt")).ReadString("k", ""), "txt");
    EXPECT_FALSE(dir.Exists("a.dft"));

    // A plain store named ".dat" is an old plain file: it becomes ".txt".
    dir.Write("b.dat", "k,dat\r\n");
    {
        tprofiler p(dir.File("b.dat"));
        // Path moves to .txt, and after release the .dat is gone while its lines are unchanged in
        // the .txt.
        EXPECT_EQ(p.Path(), dir.File("b.txt"));
        EXPECT_EQ(p.ReadString("k", ""), "dat");
    }
    EXPECT_FALSE(dir.Exists("b.dat"));
    EXPECT_EQ(dir.Read("b.txt"), "k,dat\r\n");

    // A scrambled store named ".dat" keeps its legacy file until the converted copy is written.
    dir.Place("settings.dat");
    {
        // Opened as scrambled, the .dat is read, but Path is the .dft. After release only the
        // converted copy remains, and opening by the old .dat name still finds it.
        tprofiler p(dir.File("settings.dat"), true);
        EXPECT_EQ(p.Path(), dir.File("settings.dft"));
        EXPECT_EQ(p.ReadString("variant", ""), "dat");
    }
    EXPECT_FALSE(dir.Exists("settings.dat"));
    EXPECT_EQ(tprofiler(dir.File("settings.dat"), true).ReadString("variant", ""), "dat");

    // A ".dft" that is the only copy is read, not deleted, whatever path names it.
    dir.Place("settings.dft", "c.dft");
    const std::string only = dir.Read("c.dft");
    // Named by .txt or by .dft, the store uses c.dft and, with no write, leaves its bytes as they
    // were.
    for (const char* path : {"c.txt", "c.dft"}) {
        tprofiler p(dir.File(path));
        EXPECT_EQ(p.Path(), dir.File("c.dft")) << path;
    }
    EXPECT_EQ(dir.Read("c.dft"), only);
}

TEST(Profiler, MergeAndPrepend)
{
    DataFolder dir;
    dir.Write("ghost.txt", "name,ghost\r\nsakura.seriko,1\r\n");
    dir.Write("shell.txt", "name,shell\r\nkero.seriko,2\r\n");
    dir.Write("defaults.txt", ",skipped\r\nnew1,a\r\nname,default\r\n\r\nnew2,b,c\r\nnocomma\r\n");
    {
        tprofiler p(dir.File("ghost.txt"));
        // PrependFile puts the shell lines ahead of the store's own, so "name" reads "shell". It
        // does not mark the store changed, so the file is saved unchanged, and a missing file adds
        // nothing.
        p.PrependFile(dir.File("shell.txt"));
        p.PrependFile(dir.File("none.txt"));
        EXPECT_FALSE(p.Changed());
        EXPECT_EQ(p.ReadString("name", ""), "shell");
        EXPECT_EQ(p.ReadString("sakura.seriko", ""), "1");
    }
    EXPECT_EQ(dir.Read("ghost.txt"), "name,ghost\r\nsakura.seriko,1\r\n");
    {
        tprofiler p(dir.File("ghost.txt"));
        // MergeFile adds only keys not yet present. It skips the empty key, the blank line and
        // "nocomma". Added keys go on top, the last one read first, so new2 precedes new1.
        p.MergeFile(dir.File("defaults.txt"));
        EXPECT_EQ(Items(p.Lines()),
                  (std::vector<std::string>{"new2,b,c", "new1,a", "name,ghost", "sakura.seriko,1"}));
    }
}

TEST(Profiler, OtherSeparator)
{
    DataFolder dir;
    {
        // With 0x01 as separator, a comma is an ordinary key character, and a value ending in 0x01
        // is stored whole.
        auto p = tprofiler::CreateWithSeparator(dir.File("updates.txt"), "\x01");
        p->WriteString("shell/surface0.png", "d41d8cd98f00b204e9800998ecf8427e\x01");
        p->WriteString("a,b", "comma in key");
    }
    EXPECT_EQ(dir.Read("updates.txt"),
              "a,b\x01" "comma in key\r\nshell/surface0.png\x01" "d41d8cd98f00b204e9800998ecf8427e\x01\r\n");
    auto p = tprofiler::CreateWithSeparator(dir.File("updates.txt"), "\x01");
    EXPECT_EQ(p->ReadString("a,b", ""), "comma in key");
}

TEST(Profiler, FailedSaveEndsAndKeepsTheOldFile)
{
    DataFolder dir;
    dir.Write("p.txt", "a,1\r\n");
    // After a failed Flush the change stays pending, so a second Flush, once the folder is gone,
    // writes it and no release failure is recorded.
    tprofiler p(dir.File("p.txt"));
    p.WriteString("a", "2");
    // The file's place is taken by a folder: nothing can be written there.
    std::filesystem::rename(dir.File("p.txt"), dir.File("keep.txt"));
    std::filesystem::create_directory(dir.File("p.txt"));
    EXPECT_THROW(p.Flush(), ProgramEnd);
    std::filesystem::remove(dir.File("p.txt"));
    p.Flush();
    EXPECT_EQ(dir.Read("p.txt"), "a,2\r\n");
    EXPECT_FALSE(tprofiler::ReleaseFailed());
}

TEST(Profiler, ReadOnlyTargetKeepsTheOldFile)
{
    using std::filesystem::perms;
    // Removing every write bit makes the saved file read-only for the checks below.
    const auto write_bits = perms::owner_write | perms::group_write | perms::others_write;
    for (const char* name : {"ro.txt", "ro.dft", "ro.det"}) {
        SCOPED_TRACE(name);
        const bool det = std::string(name) == "ro.det";
        DataFolder dir;
        {
            tprofiler p(dir.File(name), true);
            p.WriteString("a", "1");
        }
        const std::string before = dir.Read(name);
        // The selvin.thl file in the folder is compared before and after, and must not change
        // either.
        const std::string registry = dir.Read("selvin.thl");
        std::filesystem::permissions(dir.File(name), write_bits, std::filesystem::perm_options::remove);
        if (det) {
            // A ".det" file is re-keyed whenever it is read: one that cannot be rewritten ends
            // the program before anything changes.
            EXPECT_THROW(tprofiler(dir.File(name), true), ProgramEnd);
        } else {
            // Reads still work on the read-only file. Only Flush throws, and the store's release
            // then fails as well.
            tprofiler p(dir.File(name), true);
            EXPECT_EQ(p.ReadString("a", ""), "1");
            p.WriteString("a", "2");
            EXPECT_THROW(p.Flush(), ProgramEnd);
        }
        // The flag is true once after a store was released with a pending change, then reads false
        // because reading it resets it.
        EXPECT_EQ(tprofiler::ReleaseFailed(), !det);
        EXPECT_FALSE(tprofiler::ReleaseFailed());
        EXPECT_EQ(dir.Read(name), before);
        EXPECT_EQ(dir.Read("selvin.thl"), registry);
        std::filesystem::permissions(dir.File(name), perms::owner_write, std::filesystem::perm_options::add);
        // With write access restored, the value is still "1", so no failed save touched the file.
        EXPECT_EQ(tprofiler(dir.File(name), true).ReadString("a", ""), "1");
    }
}

#ifdef _WIN32
// Virus scanners, backup and sync tools open files without letting them be replaced.
TEST(Profiler, SavesWhileAnotherProgramHoldsTheFileAndKeepsItsAttributes)
{
    DataFolder dir;
    dir.Write("held.txt", "a,1\r\n");
    const std::string path = dir.File("held.txt");
    // Hidden and archive attributes are set so the test can check that a save keeps them.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    {
        tprofiler p(path);
        p.WriteString("a", "2");
        EXPECT_NO_THROW(p.Flush());
    }
    EXPECT_EQ(dir.Read("held.txt"), "a,2\r\n");
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

    // Held all along: written in place. Held for a moment: replaced once it is let go.
    for (const DWORD hold_ms : {DWORD(INFINITE), DWORD(100)}) {
        // The handle shares read and write but not delete, so the file cannot be renamed or
        // replaced while it stays open.
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::thread releaser;
        if (hold_ms != INFINITE)
            releaser = std::thread([&] {
                Sleep(hold_ms);
                CloseHandle(held);
            });
        tprofiler p(path);
        p.WriteString("b", std::to_string(hold_ms));
        EXPECT_NO_THROW(p.Flush()) << hold_ms;
        if (releaser.joinable())
            releaser.join();
        else
            CloseHandle(held);
        // Either way the new key is on top and the hidden attribute survives.
        EXPECT_EQ(dir.Read("held.txt"), "b," + std::to_string(hold_ms) + "\r\na,2\r\n") << hold_ms;
        EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u) << hold_ms;
        // No temporary file is left beside it, whichever way it was written.
        WIN32_FIND_DATAA entry;
        HANDLE left = FindFirstFileA(dir.File("*.tmp~").c_str(), &entry);
        EXPECT_EQ(left, INVALID_HANDLE_VALUE) << hold_ms << " " << entry.cFileName;
        if (left != INVALID_HANDLE_VALUE)
            FindClose(left);
        // Deleting "b" restores the one-line file, so the next round can expect the same layout.
        tprofiler clean(path);
        clean.DeleteKey("b");
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

TEST(Profiler, AStoreReleasedWithAFailedSaveIsReported)
{
#ifdef _WIN32
    TakeExitNotices();  // what earlier cases left
#endif
    DataFolder dir;
    dir.Write("lost.txt", "a,1\r\n");
    {
        // The store is released at the end of this block with its change pending and nowhere to
        // write it.
        tprofiler p(dir.File("lost.txt"));
        p.WriteString("a", "2");
        // The file's place is taken by a folder when the store is released.
        std::filesystem::rename(dir.File("lost.txt"), dir.File("keep.txt"));
        std::filesystem::create_directory(dir.File("lost.txt"));
    }
    // The save failed during release, where nothing here catches an exception, and ReleaseFailed
    // reports it afterwards.
    EXPECT_TRUE(tprofiler::ReleaseFailed());
#ifdef _WIN32
    // A line in the debug log, and a notice the windowed programs show as they exit.
    const std::vector<std::string> notices = TakeExitNotices();
    // Exactly one notice is expected, naming the lost file, and the same text ends the debug log
    // in LogFolder.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(dir.File("lost.txt")), std::string::npos) << notices[0];
    tstringlistex log;
    log.LoadFromFile(LogFolder() + "debug.txt");
    ASSERT_GT(log.Count(), 0);
    EXPECT_NE(log[log.Count() - 1].find(notices[0]), std::string::npos) << log[log.Count() - 1];
#endif
}

}  // namespace
