/*
 * Checks the language setup's helpers one by one. They compare file names byte by byte, match the
 * saved name with ASCII-only case folding that skips the trail bytes of double-byte characters,
 * and read a display name from a language file in any stored form without changing it. They also
 * list a language folder in byte order with a code page for each entry, read the current choice
 * from a settings file, and write the choice back. Files are made in temporary data folders, and
 * the expected bytes are compared exactly.
 */
#include "langsetup/languagechoices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "foundation/datafilecodec.h"
#include "foundation/datafileio.h"
#include "foundation/datafilescramble.h"
#include "tests/foundation/datafiletest.h"

namespace {

using datafile_test::DataFolder;
using datafile_test::Items;

// The comparison gives a byte difference, not −1/0/1, so each result is reduced to its sign before
// checking.
int Sign(int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

TEST(LanguageChoices, CompareNamesOrdinalIsByteOrder)
{
    struct Case { std::string a, b; int sign; const char* why; };
    const Case cases[] = {
        {"japan.lcl", "japan.lcl", 0, "equal"},
        {"", "", 0, "both empty"},
        {"Usa.lcl", "japan.lcl", -1, "upper case before lower case, whatever follows"},
        {"japan.lcl", "JAPAN.LCL", 1, "no case folding"},
        {"usa", "usa.lcl", -1, "a proper prefix first"},
        {"usa.lcl", "usa", 1, "the longer one after"},
        {"", "a", -1, "the empty text first"},
        {"\x93\xfa.lcl", "zz.lcl", 1, "a byte above 0x80 after every ASCII byte"},
        {"\x83\x41", "\x83\x61", -1, "trail bytes compared as bytes"},
        {"a\x80", "a\x7f", 1, "bytes are unsigned"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each pair is also checked the other way round, which must flip the sign.
        EXPECT_EQ(Sign(CompareNamesOrdinal(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(CompareNamesOrdinal(c.b, c.a)), -c.sign);
    }
    // The difference itself, with a zero byte where the shorter text ends.
    EXPECT_EQ(CompareNamesOrdinal("a", "c"), -2);
    EXPECT_EQ(CompareNamesOrdinal("ab", "a"), 'b');
    EXPECT_EQ(CompareNamesOrdinal("a", "a\xff"), -0xff);
}

TEST(LanguageChoices, SelectionIgnoresCaseOfAsciiOnly)
{
    tstringlistex names;
    for (const char* n : {"English.lcl", "japan.lcl", "\x83\x61.lcl", "\x83\x41.lcl", "x\x83\x5a.lcl", "x\x83\x7a.lcl"})
        names.Add(n);
    struct Case { std::string current; int32_t index; const char* why; };
    const Case cases[] = {
        {"JAPAN.LCL", 1, "capitals pick the lower-case file"},
        {"japan.lcl", 1, "the same name"},
        {"english.LCL", 0, "either side may have the capitals"},
        {"japan", -1, "a prefix is not the name"},
        {"", -1, "the empty text selects nothing"},
        {"\x83\x41.LCL", 3, "trail byte 'A' is not folded to 'a' (a katakana of its own)"},
        {"\x83\x61.lcl", 2, "trail byte 'a' matches only itself"},
        {"X\x83\x7a.LCL", 5, "letters around a double-byte character fold, its trail byte does not"},
        {"X\x83\x5A.lcl", 4, "the other character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(FindLanguageSelection(names, c.current), c.index);
    }
    // The texts differ in length, so they cannot match whatever the case.
    EXPECT_FALSE(SameFileNameIgnoringCase("a\x83", "A\x83\x41"));  // a lead byte at the end
    // A lead byte with nothing after it is compared as it is.
    EXPECT_TRUE(SameFileNameIgnoringCase("a\x83", "A\x83"));
}

// Language files in each stored form, made with the forms' own transforms.
std::string Stored(const std::string& path, const std::string& ext, std::string text)
{
    using namespace datafilescramble;
    // Each form gets the same transform that its reader reverses; the extensions not handled here
    // are stored as plain text.
    if (ext == ".dft")
        XorWithKey(text, DftKeyFor(path));
    else if (ext == ".thl")
        XorWithKey(text, ThlKeyFor(path));
    else if (ext == ".dat" || ext == ".ddt")
        LegacyScramble(text, ext == ".dat" ? DatFactor : DdtFactor);
    else if (ext == ".det") {
        XorWithKey(text, SecondKeyWord + FirstKeyWord);
        // The .det form goes through two steps: a key XOR and then a mix over the whole length.
        RandomMix(text, static_cast<int32_t>(text.size()), SecondKeyWord);
    }
    return text;
}

// A snapshot of every file name and its bytes, taken so that before and after can be compared.
std::map<std::string, std::string> FolderBytes(const DataFolder& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files[entry.path().filename().string()] = dir.Read(entry.path().filename().string());
    return files;
}

TEST(LanguageChoices, EveryStoredFormIsReadInPlaceWithoutTouchingAFile)
{
    // Each pass uses a fresh folder holding one file in a single stored form.
    for (const char* ext : {".lcl", ".txt", ".aix", ".txx", ".dft", ".thl", ".dat", ".ddt", ".det"}) {
        SCOPED_TRACE(ext);
        DataFolder dir;
        const std::string name = std::string("lang") + ext;
        dir.Write(name, Stored(dir.File(name), ext, "[SAKURA]\r\nversion,1\r\nname,Lang " + std::string(ext) + "\r\n"));
        // Twins that a settings store would read first, delete or convert.
        for (const char* twin : {".txt", ".dft", ".dat", ".tbl"})
            if (std::string(twin) != ext)
                dir.Write(std::string("lang") + twin, "name,twin\r\n");
        const auto before = FolderBytes(dir);
        EXPECT_EQ(LanguageDisplayName(dir.File(name)), "Lang " + std::string(ext));
        // Reading a name must not change, delete or convert any file, the twins included.
        EXPECT_EQ(FolderBytes(dir), before);
        // Nor may it create the key registry file.
        EXPECT_FALSE(dir.Exists(DataFileKeyRegistryName));
    }
}

TEST(LanguageChoices, DisplayNamesAndTheirFallback)
{
    struct Case { const char* text; const char* shown; const char* why; };
    const Case cases[] = {
        {"name,English\r\n", "English", "the key's value"},
        {"version,2\r\nname,\x93\xfa\x96\x7b\x8c\xea\r\n", "\x93\xfa\x96\x7b\x8c\xea", "Shift-JIS bytes as they are"},
        {"name,\x83\x7d}{\r\n", "\x83\x7d}{", "trail bytes and braces kept"},
        {"name,a\r\nname,b\r\n", "a", "the first line counts"},
        {"names,x\r\nname2,y\r\n", "f.lcl", "other keys that begin alike"},
        {"Name,x\r\n", "f.lcl", "keys keep their case"},
        {"name,\r\n", "f.lcl", "an empty name"},
        {"popupmenu.strings\r\n{\r\nquit.caption,Quit\r\n}\r\n", "f.lcl", "no name at all"},
        {"", "f.lcl", "an empty file"},
        {"name,half\x83", "half\x83", "a lead byte cut off at the end"},
        {"\xff\xfe\x01\x02\r\n\x1a", "f.lcl", "binary bytes"},
        {"name", "name", "a line that is the key alone gives the whole line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DataFolder dir;
        dir.Write("f.lcl", c.text);
        // When no usable "name" line is found, the file name is shown instead.
        EXPECT_EQ(LanguageDisplayName(dir.File("f.lcl")), c.shown);
    }
    DataFolder dir;
    // A missing file falls back to its file name as well.
    EXPECT_EQ(LanguageDisplayName(dir.File("missing.lcl")), "missing.lcl");
}

TEST(LanguageChoices, TheFolderIsListedInByteOrder)
{
    DataFolder dir;
    std::filesystem::create_directory(dir.File("language"));
    // A folder whose name ends in ".lcl" must still be left out of the list.
    std::filesystem::create_directory(dir.File("language/sub.lcl"));  // folders are not language files
    const std::pair<const char*, const char*> files[] = {
        {"usa.lcl", "name,English\r\n"},
        {"japan.lcl", "name,\x93\xfa\x96\x7b\x8c\xea\r\n"},
        {"Korea.lcl", "name,Korean\r\n"},
        {"plain.lcl", "version,1\r\n"},
        {"japan.lcl.bak", "name,Backup\r\n"},
    };
    for (const auto& f : files)
        dir.Write(std::string("language/") + f.first, f.second);
    const tlanguagelist list = ReadLanguageFolder(dir.File("language"));
    // "Korea.lcl" comes first because 'K' (0x4B) is below 'j'; "japan.lcl" comes before
    // "japan.lcl.bak" because a proper prefix sorts first. The extension is not checked, so the
    // backup file is listed too.
    EXPECT_EQ(Items(list.filenames),
              (std::vector<std::string>{"Korea.lcl", "japan.lcl", "japan.lcl.bak", "plain.lcl", "usa.lcl"}));
    EXPECT_EQ(Items(list.displaynames),
              (std::vector<std::string>{"Korean", "\x93\xfa\x96\x7b\x8c\xea", "Backup", "plain.lcl", "English"}));

    // A missing folder gives two empty lists, not an error.
    const tlanguagelist none = ReadLanguageFolder(dir.File("nolanguage"));
    EXPECT_EQ(none.filenames.Count(), 0);
    EXPECT_EQ(none.displaynames.Count(), 0);
}

TEST(LanguageChoices, EachDisplayNameIsInItsFilesCodePage)
{
    struct Case { const char* file; unsigned codepage; const char* why; };
    const Case cases[] = {
        {"japan.lcl", 932, "Japanese"},
        {"korea.lcl", 949, "Korean: not Shift-JIS"},
        {"usa.lcl", 437, "English"},
        {"KOREA.LCL", 949, "the base name without case, as velmor takes it"},
        {"Korea.dft", 949, "any extension"},
        {"korea", 949, "no extension"},
        {"korean.lcl", 932, "another name: Shift-JIS"},
        {"zh.dft", 932, "another name: Shift-JIS"},
        {"", 932, "no name"},
    };
    // The code page follows from the base name alone, compared without case; every other name, the
    // empty one included, gets 932.
    for (const Case& c : cases)
        EXPECT_EQ(LanguageTextCodePage(c.file), c.codepage) << c.why << ": " << c.file;

    DataFolder dir;
    std::filesystem::create_directory(dir.File("language"));
    const std::pair<const char*, const char*> files[] = {
        {"usa.lcl", "name,English\r\n"},
        {"japan.lcl", "name,\x93\xfa\x96\x7b\x8c\xea\r\n"},
        {"korea.lcl", "name,\xc7\xd1\xb1\xb9\xbe\xee\r\n"},  // 한국어 in code page 949
        {"plain.lcl", "version,1\r\n"},
    };
    for (const auto& f : files)
        dir.Write(std::string("language/") + f.first, f.second);
    const tlanguagelist list = ReadLanguageFolder(dir.File("language"));
    EXPECT_EQ(Items(list.filenames), (std::vector<std::string>{"japan.lcl", "korea.lcl", "plain.lcl", "usa.lcl"}));
    // A file name shown in place of a name is the listing's, in the system's code page.
    EXPECT_EQ(list.codepages, (std::vector<unsigned>{932, 949, 0, 437}));
}

TEST(LanguageChoices, TheCurrentLanguageAndItsDefault)
{
    DataFolder dir;
    // With no settings file, the default "japan.lcl" is returned.
    EXPECT_EQ(ReadCurrentLanguage(dir.File("profile/mainform.txt")), "japan.lcl");
    dir.Write("profile/mainform.txt", "a,1\r\nlanguagefilename,USA.LCL\r\n");
    // The saved name comes back with its capitals; folding happens only when it is matched.
    EXPECT_EQ(ReadCurrentLanguage(dir.File("profile/mainform.txt")), "USA.LCL");
    dir.Write("profile/mainform.txt", "languagefilename,\r\n");
    // A key that is there but empty gives the empty text, not the default.
    EXPECT_EQ(ReadCurrentLanguage(dir.File("profile/mainform.txt")), "");
}

TEST(LanguageChoices, TheChoiceBecomesTheFirstLineAndTheOthersStay)
{
    struct Case { const char* before; const char* choice; const char* after; const char* why; };
    const Case cases[] = {
        {nullptr, "usa.lcl", "languagefilename,usa.lcl\r\n", "a missing file is created with its folder"},
        {"a,1\r\nlanguagefilename,japan.lcl\r\nb,\x83\x7d\r\n", "usa.lcl",
         "languagefilename,usa.lcl\r\na,1\r\nb,\x83\x7d\r\n", "the old line goes, the others keep their order"},
        {"a,1\r\n", "", "languagefilename,\r\na,1\r\n", "nothing selected writes the empty text"},
        {"languagefilename,a\r\nlanguagefilename,b\r\n", "c", "languagefilename,c\r\nlanguagefilename,b\r\n",
         "only the first line of the key is replaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DataFolder dir;
        // A null case writes neither the file nor its folder, so the write has to create both.
        if (c.before) {
            std::filesystem::create_directory(dir.File("profile"));
            dir.Write("profile/mainform.txt", c.before);
        }
        std::string error;
        // The error text is only shown when the write fails.
        EXPECT_TRUE(WriteLanguageChoice(dir.File("profile/mainform.txt"), c.choice, error)) << error;
        EXPECT_EQ(dir.Read("profile/mainform.txt"), c.after);
    }
}

TEST(LanguageChoices, AScrambledSettingsFileStaysScrambled)
{
    DataFolder dir;
    const std::string thl = dir.File("mainform.thl");
    tstringlistex lines;
    lines.Add("a,1");
    lines.Add("languagefilename,japan.lcl");
    SaveDataFile(lines, thl);
    std::string error;
    // The plain-text path is passed in, yet the choice ends up in the scrambled twin next to it.
    ASSERT_TRUE(WriteLanguageChoice(dir.File("mainform.txt"), "usa.lcl", error)) << error;
    EXPECT_FALSE(dir.Exists("mainform.txt"));
    // The written file is scrambled again, so the key cannot be found in its raw bytes.
    EXPECT_EQ(dir.Read("mainform.thl").find("languagefilename"), std::string::npos);
    tstringlistex back;
    // LoadDataFile reports the path it actually read, here the .thl file.
    EXPECT_EQ(LoadDataFile(back, dir.File("mainform.txt")), thl);
    EXPECT_EQ(Items(back), (std::vector<std::string>{"languagefilename,usa.lcl", "a,1"}));
}

TEST(LanguageChoices, AFailedWriteLeavesTheOldFileAndSaysSo)
{
    DataFolder dir;
    const std::string old = "a,1\r\nlanguagefilename,japan.lcl\r\n";
    dir.Write("mainform.txt", old);
    // Write permission is taken away for everyone, leaving the file read-only.
    std::filesystem::permissions(dir.File("mainform.txt"), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::group_read |
                                                               std::filesystem::perms::others_read);
    ASSERT_TRUE(DataFileReadOnly(dir.File("mainform.txt")));
    std::string error;
    EXPECT_FALSE(WriteLanguageChoice(dir.File("mainform.txt"), "usa.lcl", error));
    // The error names the file that could not be written.
    EXPECT_NE(error.find("mainform.txt"), std::string::npos) << error;
    EXPECT_EQ(dir.Read("mainform.txt"), old);
    EXPECT_EQ(ReadCurrentLanguage(dir.File("mainform.txt")), "japan.lcl");
    // Owner write permission is added back so that the file can be removed when the folder is
    // cleaned up.
    std::filesystem::permissions(dir.File("mainform.txt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

}  // namespace
