#include "foundation/datafilecodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "foundation/crc16.h"
#include "foundation/datafileio.h"
#include "foundation/datafilescramble.h"
#include "core/exceptions.h"
#ifdef _WIN32
#include "core/messagebox.h"
#endif
#include "core/programend.h"
#include "foundation/tprofiler.h"
#include "tests/foundation/datafiletest.h"

namespace {

using datafile_test::DataFolder;
using datafile_test::Items;
using datafile_test::SettingsLines;

// An old date, so that "date kept" cannot pass by accident: 2001-02-03 04:05:06.
constexpr int32_t OldDate = static_cast<int32_t>((((2001 - 1980) << 9 | 2 << 5 | 3) << 16) | (4 << 11 | 5 << 5 | 3));

TEST(DataFileCodec, Crc16Texts)
{
    EXPECT_EQ(Crc16Text("123456789"), "6F91");
    EXPECT_EQ(Crc16Text(""), "FFFF");
}

TEST(DataFileCodec, TransformsUndoThemselves)
{
    using namespace datafilescramble;
    const std::string plain = "key,\x96\xbc\x91\x4f\r\nsecond,line\r\n";
    std::string data = plain;
    XorWithKey(data, "");
    EXPECT_EQ(data, plain);
    for (int form = 0; form < 4; ++form) {
        data = plain;
        auto apply = [&] {
            switch (form) {
            case 0: XorWithKey(data, DftKeyFor("a.dft")); break;
            case 1: LegacyScramble(data, DdtFactor); break;
            case 2: RandomMix(data, 987654, "some key"); break;
            default: RandomMix(data, -5, ""); break;
            }
        };
        apply();
        EXPECT_NE(data, plain) << form;
        apply();
        EXPECT_EQ(data, plain) << form;
    }
    EXPECT_EQ(DeriveKey("ab\x03" "cd", "\x01\x02\x03"), "``");  // cut at the first zero byte
}

struct VariantCase {
    const char* fixture;  // placed under its own name
    const char* variant;  // the "variant" value inside
    const char* used;     // the file LoadDataFile reports
    const char* gone;     // a twin placed beside it that must be removed ("" none)
    const char* kept;     // a twin placed beside it that must stay ("" none)
};

TEST(DataFileCodec, EachVariantLoads)
{
    const VariantCase cases[] = {
        {"settings.txt", "txt", "settings.txt", "", "settings.dft"},
        {"settings.aix", "aix", "settings.aix", "", "settings.dft"},
        {"settings.txx", "txx", "settings.txx", "", ""},
        {"settings.thl", "thl", "settings.thl", "settings.tbl", "settings.dft"},
        {"settings.det", "det", "settings.det", "", "settings.dft"},  // no entry: not rewritten
        {"settings.dft", "dft", "settings.dft", "settings.ddt", ""},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        DataFolder dir;
        dir.Place(c.fixture);
        if (*c.gone)
            dir.Write(c.gone, "stale twin");
        if (*c.kept)
            dir.Write(c.kept, "other twin");
        tstringlistex lines;
        EXPECT_EQ(LoadDataFile(lines, dir.File("settings.ini")), dir.File(c.used));
        EXPECT_EQ(Items(lines), SettingsLines(c.variant));
        if (*c.gone) {
            EXPECT_FALSE(dir.Exists(c.gone));
        }
        if (*c.kept) {
            EXPECT_EQ(dir.Read(c.kept), "other twin");
        }
    }
}

TEST(DataFileCodec, BaseFileAndNothing)
{
    DataFolder dir;
    tstringlistex lines;
    EXPECT_EQ(LoadDataFile(lines, dir.File("none.txt")), dir.File("none.txt"));
    EXPECT_EQ(lines.Count(), 0);
    dir.Write("plain.ini", "[SAKURA]\r\na,1\r\n");
    EXPECT_EQ(LoadDataFile(lines, dir.File("plain.ini")), dir.File("plain.ini"));
    EXPECT_EQ(Items(lines), std::vector<std::string>{"a,1"});
}

TEST(DataFileCodec, TxxLeavesAScrambledCopyWithItsDate)
{
    DataFolder dir;
    dir.Place("settings.txx");
    SetDataFileDate(dir.File("settings.txx"), OldDate);
    tstringlistex lines;
    EXPECT_EQ(LoadDataFile(lines, dir.File("settings.txt")), dir.File("settings.txx"));
    ASSERT_TRUE(dir.Exists("settings.dft"));
    EXPECT_EQ(DataFileDate(dir.File("settings.dft")), OldDate);
    EXPECT_EQ(dir.Read("settings.dft").find("variant"), std::string::npos);  // scrambled
    std::remove(dir.File("settings.txx").c_str());
    tstringlistex copy;
    EXPECT_EQ(LoadDataFile(copy, dir.File("settings.txt")), dir.File("settings.dft"));
    // The copy still holds the header line the plain reader kept; the scrambled reader drops it.
    EXPECT_EQ(Items(copy), SettingsLines("txx"));
}

TEST(DataFileCodec, LegacyFormsBecomeDft)
{
    for (const char* ext : {"ddt", "dat"}) {
        SCOPED_TRACE(ext);
        DataFolder dir;
        const std::string legacy = std::string("settings.") + ext;
        dir.Place(legacy);
        SetDataFileDate(dir.File(legacy), OldDate);
        tstringlistex lines;
        EXPECT_EQ(LoadDataFile(lines, dir.File("settings.txt")), dir.File("settings.dft"));
        EXPECT_EQ(Items(lines), SettingsLines(ext));
        EXPECT_FALSE(dir.Exists(legacy));
        EXPECT_EQ(DataFileDate(dir.File("settings.dft")), OldDate);
        // Read again from the converted file alone.
        tstringlistex again;
        EXPECT_EQ(LoadDataFile(again, dir.File("settings.txt")), dir.File("settings.dft"));
        EXPECT_EQ(Items(again), SettingsLines(ext));
    }
}

TEST(DataFileCodec, JapaneseFileNameKeysTheDftForm)
{
    DataFolder dir;
    const std::string name = "\x83\x41\x90\xdd";  // a katakana whose trail byte is "A", and a kanji
    dir.Place("sjisname.dft", name + ".dft");
    if (!DataFileExists(dir.File(name + ".dft")))
        GTEST_SKIP() << "this file system cannot hold Shift-JIS file names";
    tstringlistex lines;
    EXPECT_EQ(LoadDataFile(lines, dir.File(name + ".txt")), dir.File(name + ".dft"));
    EXPECT_EQ(Items(lines), SettingsLines("sjis"));
}

TEST(DataFileCodec, DetIsRekeyedOnEveryLoad)
{
    DataFolder dir;
    dir.Place("settings.det");
    SetDataFileDate(dir.File("settings.det"), OldDate);
    std::string previous = dir.Read("settings.det");
    // Without an entry it is read with the default key and left as it is.
    {
        tstringlistex lines;
        EXPECT_EQ(LoadDataFile(lines, dir.File("settings.txt")), dir.File("settings.det"));
        EXPECT_EQ(Items(lines), SettingsLines("det"));
        EXPECT_EQ(dir.Read("settings.det"), previous);
        EXPECT_FALSE(dir.Exists("selvin.thl"));
        // Saved as a new file, it has a key of its own.
        std::filesystem::remove(dir.File("settings.det"));
        SaveDataFileKeepDate(lines, dir.File("settings.det"), OldDate);
        previous = dir.Read("settings.det");
    }
    std::string previous_registry;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        tstringlistex lines;
        EXPECT_EQ(LoadDataFile(lines, dir.File("settings.txt")), dir.File("settings.det"));
        EXPECT_EQ(Items(lines), SettingsLines("det"));
        const std::string now = dir.Read("settings.det");
        EXPECT_NE(now, previous);
        EXPECT_EQ(DataFileDate(dir.File("settings.det")), OldDate);
        // The registry holds exactly one entry: the one for the bytes now on disk.
        tprofiler registry("selvin.thl", true);
        ASSERT_EQ(registry.Lines().Count(), 1);
        EXPECT_EQ(registry.Lines()[0].substr(0, 16), "settings.det" + Crc16Text(now));
        EXPECT_NE(registry.Lines()[0], previous_registry);
        previous_registry = registry.Lines()[0];
        previous = now;
    }
}

// The program started from another folder reads a ".det" file with the default key, as garbage.
// A save from there, direct or by a store's release, leaves the file as it is, so that the folder
// whose registry holds its key still reads the settings.
TEST(DataFileCodec, DetFromAnotherFolderIsNeverSavedOver)
{
    DataFolder dir;
    std::filesystem::create_directory(dir.File("home"));
    std::filesystem::create_directory(dir.File("elsewhere"));
    const std::string path = dir.File("settings.det");
    tstringlistex settings;
    settings.Add("name,n");
    settings.Add("id,s1");
    std::filesystem::current_path(dir.File("home"));
    SaveDataFile(settings, path);
    const std::string saved = dir.Read("settings.det");

    std::filesystem::current_path(dir.File("elsewhere"));
    tstringlistex seen;
    EXPECT_EQ(LoadDataFile(seen, path), path);
    EXPECT_NE(Items(seen), Items(settings));
    seen.Add("more,1");
    EXPECT_THROW(SaveDataFile(seen, path), ProgramEnd);
    EXPECT_EQ(dir.Read("settings.det"), saved);
    tprofiler::ReleaseFailed();
    {
        tprofiler store(path, true);
        store.WriteString("more", "2");
    }
    EXPECT_TRUE(tprofiler::ReleaseFailed());
    EXPECT_EQ(dir.Read("settings.det"), saved);

    std::filesystem::current_path(dir.File("home"));
    tstringlistex back;
    EXPECT_EQ(LoadDataFile(back, path), path);
    EXPECT_EQ(Items(back), Items(settings));
    std::filesystem::current_path(dir.Path());
}

// A ".det" file scrambled with the default key in the program's own folder reads, but its key is
// in no registry, so it is never written over. A store of it keeps what it read and goes on: its
// changes are not saved, the program does not end, and the loss is told once.
TEST(DataFileCodec, DefaultKeyedDetStoreIsKeptAsReadAndTheProgramGoesOn)
{
    DataFolder dir;
    dir.Place("settings.det");
    const std::string before = dir.Read("settings.det");
#ifdef _WIN32
    TakeExitNotices();
#endif
    tprofiler::ReleaseFailed();
    {
        tprofiler store(dir.File("settings.txt"), true);
        ASSERT_EQ(store.Path(), dir.File("settings.det"));
        EXPECT_EQ(Items(store.Lines()), SettingsLines("det"));
        store.WriteString("more", "1");
        EXPECT_NO_THROW(store.Flush());
        store.WriteString("more", "2");
        EXPECT_NO_THROW(store.Flush());
        EXPECT_EQ(store.ReadString("more", ""), "2");
        store.WriteString("more", "3");
    }
    EXPECT_TRUE(tprofiler::ReleaseFailed());
    EXPECT_EQ(dir.Read("settings.det"), before);
    EXPECT_FALSE(dir.Exists("settings.txt"));
#ifdef _WIN32
    const std::vector<std::string> notices = TakeExitNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("settings.det"), std::string::npos) << notices[0];
#endif
    tstringlistex again;
    EXPECT_EQ(LoadDataFile(again, dir.File("settings.txt")), dir.File("settings.det"));
    EXPECT_EQ(Items(again), SettingsLines("det"));
}

TEST(DataFileCodec, DetWithARegistryEntry)
{
    DataFolder dir;
    dir.Place("known.det");
    dir.Place("selvin.thl");
    const std::string before = dir.Read("known.det");
    tstringlistex lines;
    EXPECT_EQ(LoadDataFile(lines, dir.File("known.txt")), dir.File("known.det"));
    EXPECT_EQ(Items(lines), SettingsLines("known"));
    tprofiler registry("selvin.thl", true);
    EXPECT_FALSE(registry.KeyExists("known.det" + Crc16Text(before)));
    EXPECT_TRUE(registry.KeyExists("known.det" + Crc16Text(dir.Read("known.det"))));
}

// Same-named ".det" files of different folders share the registry's name part: a new key never
// takes an entry that is already there.
TEST(DataFileCodec, SameNamedDetFilesNeverTakeEachOthersEntries)
{
    DataFolder dir;
    const int folders = 2;
    for (int i = 0; i < folders; ++i) {
        std::filesystem::create_directory(dir.File("ghost" + std::to_string(i)));
        tprofiler store(dir.File("ghost" + std::to_string(i) + "/descript.det"), true);
        store.WriteString("id", std::to_string(i));
    }
    // Entries of other "descript.det" files for three CRC-16 values in four: without the check
    // three re-keys in four would take one of them.
    std::set<std::string> others;
    {
        tprofiler registry("selvin.thl", true);
        tstringlistex lines;
        lines.Assign(registry.Lines());
        for (int crc = 0; crc < 0x10000; ++crc) {
            if (crc % 4 == 0)
                continue;
            char entry[32];
            std::snprintf(entry, sizeof entry, "descript.det%04X", crc);
            if (!registry.KeyExists(entry)) {
                lines.Add(std::string(entry) + ",12345\x01other");
                others.insert(lines[lines.Count() - 1]);
            }
        }
        SaveDataFile(lines, dir.File("selvin.thl"));
    }
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < folders; ++i) {
            tstringlistex lines;
            LoadDataFile(lines, dir.File("ghost" + std::to_string(i) + "/descript.det"));
            ASSERT_EQ(Items(lines), std::vector<std::string>{"id," + std::to_string(i)}) << round << " " << i;
        }
    }
    tprofiler registry("selvin.thl", true);
    const std::vector<std::string> now = Items(registry.Lines());
    const std::set<std::string> kept(now.begin(), now.end());
    for (const std::string& other : others)
        ASSERT_EQ(kept.count(other), 1u) << other;
    EXPECT_EQ(now.size(), others.size() + folders);
}

// Natively only: under wine every load takes long (the key's MD5 goes through the system's
// crypto provider); the registry's logic is the same on both.
#ifndef _WIN32
// Many loads of same-named files, as a host loading every ghost's description over time does.
TEST(DataFileCodec, ManyLoadsOfSameNamedDetFilesLoseNothing)
{
    DataFolder dir;
    const int folders = 20;
    for (int i = 0; i < folders; ++i) {
        std::filesystem::create_directory(dir.File("ghost" + std::to_string(i)));
        tprofiler store(dir.File("ghost" + std::to_string(i) + "/descript.det"), true);
        store.WriteString("id", std::to_string(i));
    }
    const int rounds = 25;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < folders; ++i) {
            tstringlistex lines;
            LoadDataFile(lines, dir.File("ghost" + std::to_string(i) + "/descript.det"));
            ASSERT_EQ(Items(lines), std::vector<std::string>{"id," + std::to_string(i)}) << round << " " << i;
        }
    }
    tprofiler registry("selvin.thl", true);
    EXPECT_EQ(registry.Lines().Count(), folders);
}
#endif

TEST(DataFileCodec, DetTwinsGoOnlyAfterTheDetWasRead)
{
    using std::filesystem::perms;
    DataFolder dir;
    dir.Place("known.det");
    dir.Place("selvin.thl");
    for (const char* twin : {"known.dat", "known.ddt", "known.dft"})
        dir.Write(twin, "old");
    // A registry that cannot be written: the load fails and every twin stays.
    std::filesystem::permissions(dir.File("selvin.thl"), perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
    tstringlistex lines;
    EXPECT_THROW(LoadDataFile(lines, dir.File("known.txt")), ProgramEnd);
    EXPECT_TRUE(tprofiler::ReleaseFailed());  // the registry's change could not be saved either
    for (const char* twin : {"known.dat", "known.ddt", "known.dft"})
        EXPECT_TRUE(dir.Exists(twin)) << twin;
    std::filesystem::permissions(dir.File("selvin.thl"), perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(LoadDataFile(lines, dir.File("known.txt")), dir.File("known.det"));
    EXPECT_EQ(Items(lines), SettingsLines("known"));
    for (const char* twin : {"known.dat", "known.ddt", "known.dft"})
        EXPECT_FALSE(dir.Exists(twin)) << twin;

    // A ".det" without an entry is not rewritten, so its twins stay.
    dir.Place("settings.det");
    dir.Write("settings.dft", "old");
    EXPECT_EQ(LoadDataFile(lines, dir.File("settings.txt")), dir.File("settings.det"));
    EXPECT_EQ(Items(lines), SettingsLines("det"));
    EXPECT_TRUE(dir.Exists("settings.dft"));
}

TEST(DataFileCodec, StrayRegistryDetDoesNotRecurse)
{
    DataFolder dir;
    dir.Place("settings.det");
    dir.Write("selvin.det", "garbage");
    tstringlistex lines;
    EXPECT_EQ(LoadDataFile(lines, dir.File("settings.txt")), dir.File("settings.det"));
    EXPECT_EQ(Items(lines), SettingsLines("det"));
}

TEST(DataFileCodec, SaveRoundTrips)
{
    tstringlistex lines;
    lines.Add("username,\x96\xbc\x91\x4f");
    lines.Add("section \x83\x7d");
    lines.Add("");
    lines.Add("last,1");
    for (const char* ext : {".txt", ".thl", ".dft", ".det", ".aix", ".ini"}) {
        SCOPED_TRACE(ext);
        DataFolder dir;
        const std::string path = dir.File(std::string("saved") + ext);
        SaveDataFile(lines, path);
        const std::string bytes = dir.Read(std::string("saved") + ext);
        const bool plain = bytes == lines.GetText();
        EXPECT_EQ(plain, std::string(ext) != ".thl" && std::string(ext) != ".dft" && std::string(ext) != ".det");
        tstringlistex back;
        EXPECT_EQ(LoadDataFile(back, path), path);
        EXPECT_EQ(Items(back), Items(lines));
        if (std::string(ext) == ".det") {  // saved again over itself, then read again
            SaveDataFile(back, path);
            tstringlistex third;
            LoadDataFile(third, path);
            EXPECT_EQ(Items(third), Items(lines));
            tprofiler registry("selvin.thl", true);
            EXPECT_EQ(registry.Lines().Count(), 1);
        }
    }
}

TEST(DataFileCodec, ExtensionTestIsCaseSensitive)
{
    DataFolder dir;
    tstringlistex lines;
    lines.Add("a,1");
    for (const char* name : {"upper.DFT", "mixed.Thl"}) {
        SaveDataFile(lines, dir.File(name));
        EXPECT_EQ(dir.Read(name), "a,1\r\n") << name;
    }
}

TEST(DataFileCodec, RewriteKeepsDateAndNewFileGetsNow)
{
    DataFolder dir;
    tstringlistex lines;
    lines.Add("a,1");
    dir.Write("old.txt", "x\r\n");
    SetDataFileDate(dir.File("old.txt"), OldDate);
    SaveDataFile(lines, dir.File("old.txt"));
    EXPECT_EQ(dir.Read("old.txt"), "a,1\r\n");
    EXPECT_EQ(DataFileDate(dir.File("old.txt")), OldDate);
    SaveDataFile(lines, dir.File("new.txt"));
    EXPECT_GT(DataFileDate(dir.File("new.txt")), OldDate);
    SaveDataFileKeepDate(lines, dir.File("new.txt"), OldDate);
    EXPECT_EQ(DataFileDate(dir.File("new.txt")), OldDate);
}

TEST(DataFileCodec, FailedSaveRaisesAndKeepsNothingHalfWritten)
{
    DataFolder dir;
    tstringlistex lines;
    lines.Add("a,1");
    std::filesystem::create_directory(dir.File("busy.txt"));
    EXPECT_THROW(SaveDataFile(lines, dir.File("busy.txt")), EInOutError);
    EXPECT_THROW(SaveDataFile(lines, dir.File("missing") + DataFolder::Sep() + "x.dft"), EInOutError);
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

// A file holding nothing but the header line reads as no lines, in the plain and the scrambled forms.
TEST(DataFileCodec, HeaderAloneIsNoLines)
{
    for (const char* raw : {"[SAKURA]", "[SAKURA]\r\n"}) {
        DataFolder dir;
        dir.Write("only.txt", raw);
        tstringlistex lines;
        EXPECT_EQ(LoadDataFile(lines, dir.File("only.txt")), dir.File("only.txt"));
        EXPECT_EQ(lines.Count(), 0) << raw;
    }
    tstringlistex header;
    header.Add("[SAKURA]");
    for (const char* ext : {".txt", ".thl", ".dft"}) {
        SCOPED_TRACE(ext);
        DataFolder dir;
        const std::string path = dir.File(std::string("only") + ext);
        SaveDataFile(header, path);
        tstringlistex lines;
        lines.Add("stale");
        EXPECT_EQ(LoadDataFile(lines, path), path);
        EXPECT_EQ(lines.Count(), 0);
    }
}

TEST(DataFileCodec, SakuraHeader)
{
    tstringlistex lines;
    StripSakuraHeader(lines);
    lines.Add("[SAKURA]");
    lines.Add("[SAKURA]");
    StripSakuraHeader(lines);
    EXPECT_EQ(Items(lines), std::vector<std::string>{"[SAKURA]"});
    lines.Put(0, "[sakura]");
    StripSakuraHeader(lines);
    EXPECT_EQ(lines.Count(), 1);
}

}  // namespace
