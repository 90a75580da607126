/*
 * Tests how the engine reads dictionary files into entries, words and match conditions, and how it
 * saves entries back. Each test makes its own TestFolder and TVanethEngine, writes the source
 * text, and checks the stored result through EntrySources, EntryResults or the engine's counts.
 * Save tests first set the data path to the test folder, because saves outside that folder are
 * refused. They then compare the written bytes with kHeader followed by one "# Entry" section per
 * name. The last test loads the older format through a TNS_VanethANI that points at the engine.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/encipheredline.h"
#include "engine/vanethani.h"
#include "engine/vanethmatch.h"
#include "engine/vanethsyntaxerror.h"
#include "pavittesting.h"
#include "tests/common/testfolder.h"

using testing_support::TestFolder;

namespace {

// Loads the text as a dictionary file; "error" when the reader raised it.
std::string Load(TVanethEngine& engine, const TestFolder& folder, const std::string& text) {
    // Each call rewrites d.txt, so one folder can hold several loads in turn.
    folder.Write("d.txt", text);
    try {
        // The load result becomes text, so callers compare "1" for a read file in the same way as
        // they compare an error message.
        return std::to_string(engine.LoadDictionary(folder.File("d.txt")));
    } catch (const TVanethSyntaxError& e) {
        // The tests expect this message to be "error"; only Describe adds the file and line.
        return e.what();
    }
}

}  // namespace

TEST(DictionaryFile, EntryAndMatchLines) {
    // A words value of "-" means the entry does not exist, and "" means it exists with no words.
    // Names split on commas or blanks, and empty words between commas are dropped. Lines starting
    // with "=", "#", ":" or a non-enciphered "!" store nothing. Each distinct bracketed condition
    // becomes system.matchN, numbered by first appearance, and a repeated condition adds its words
    // to the same entry.
    const struct { std::string text; std::string entry; std::string words; } cases[] = {
        {"a, b : x, y", "a", "\"x\" , \"y\""},
        {"a, b : x, y", "b", "\"x\" , \"y\""},
        {"a b : x", "b", "\"x\""},
        {"a :", "a", ""},
        {"a : x,,y", "a", "\"x\" , \"y\""},
        {"  a\t: x  \r", "a", "\"x\""},
        {"=x : y", "x", "-"},
        {"# a : x", "a", "-"},
        {": a : x", "a", "-"},
        {"!abc : x", "abc", "-"},
        {"\x82\xb1 : \x95\x5c", "\x82\xb1", "\"\x95\x5c\""},
        {"e : a  , b \x81", "e", "\"a\" , \"b\""},  // no trailing blank is stored
        {EncipherLine("a : x"), "a", "\"x\""},
        {EncipherLine("  a : x\r\n"), "a", "\"x\""},
        {"[hello] : hi", "system.match1", "\"hi\""},
        {"[] : x", "system.match1", "\"x\""},
        {"[a] : x\n[a] : y\n[b] : z", "system.match1", "\"x\" , \"y\""},
        {"[a] : x\n[a] : y\n[b] : z", "system.match2", "\"z\""},
    };
    // A fresh folder and engine per case keep one case's entries from satisfying another.
    for (const auto& c : cases) {
        TestFolder folder;
        TVanethEngine engine;
        // Lines that store nothing still give a load result of 1.
        EXPECT_EQ(Load(engine, folder, c.text), "1") << c.text;
        EXPECT_EQ(EntrySources(engine, c.entry), c.words) << c.text;
    }
}

TEST(DictionaryFile, SharedWordsAreStoredOnce) {
    TestFolder folder;
    TVanethEngine engine;
    // The entries a and b both take x and y, and c takes x again. The word x is kept once, giving
    // 2 words for 3 entries.
    Load(engine, folder, "a, b : x, y\nc : x");
    EXPECT_EQ(engine.WordCount(), 2u);
    EXPECT_EQ(engine.EntryCount(), 3u);
}

TEST(DictionaryFile, MatchConditions) {
    // Inside brackets, "&" and "," both end a term, but ";" does not. Outer blanks are trimmed
    // while inner blanks stay. Quotes let a term hold ",", "]" or "&", and empty terms are
    // dropped.
    const struct { std::string line; std::vector<std::string> terms; } cases[] = {
        {"[a & b, c] : x", {"a", "b", "c"}},
        {"[a;b] : x", {"a;b"}},
        {"[ big  cat , \"x,]&\" ]:x", {"big  cat", "x,]&"}},
        {"[,a,,] : x", {"a"}},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        TVanethEngine engine;
        ASSERT_EQ(Load(engine, folder, c.line), "1") << c.line;
        ASSERT_EQ(engine.MatchCount(), 1u) << c.line;
        // With a single match, condition 1 is the one to inspect. The cast checks that it is a
        // find condition that reads system.Sentence.
        auto* find = dynamic_cast<TVanethMatchFind*>(engine.Matches().conditions.Get(1));
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(find->entryName, "system.Sentence");
        EXPECT_EQ(find->terms, c.terms) << c.line;
    }
}

TEST(DictionaryFile, MatchingEntriesFollowTheSentence) {
    TestFolder folder;
    TVanethEngine engine;
    // Both "[dog]" lines share system.match2, which leaves three matches.
    Load(engine, folder, "[cat] : one\n[dog] : two\n[cat, hat] : three\n[dog] : four");
    EXPECT_EQ(engine.MatchCount(), 3u);
    // This sentence holds "cat" and "hat" but not "dog", so match1 and match3 are collected, in
    // that order.
    engine.SetWord("system.Sentence", "a cat in a hat");
    std::vector<unsigned> ids;
    engine.Matches().CollectMatchingEntries(ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(*engine.Dictionary().EntryName(ids[0]), "system.match1");
    EXPECT_EQ(*engine.Dictionary().EntryName(ids[1]), "system.match3");
    engine.SetWord("system.Sentence", "a dog");
    // The entry system.match2 holds both "two" and "four", so either may be picked.
    const std::string picked = engine.RunMatchingEntry();
    EXPECT_TRUE(picked == "two" || picked == "four") << picked;
    engine.SetWord("system.Sentence", "nothing");
    // With no matching entry, the result is an empty string.
    EXPECT_EQ(engine.RunMatchingEntry(), "");
}

TEST(DictionaryFile, MalformedLinesRaiseTheErrorAndKeepWhatCameBefore) {
    // The bad lines are: a name with no colon, "=" in place of ":", names with no colon, an
    // unclosed bracket, a bracket with no colon, an unfinished term list, an entry call inside a
    // condition, and a bracket alone.
    const char* const bad[] = {"a", "a = x", "a b", "[a", "[a] x", "[a,", "[a ${b}] : x", "[a]"};
    for (const char* line : bad) {
        TestFolder folder;
        TVanethEngine engine;
        // Reading stops at the bad line: "first" before it is stored, while "last" after it never
        // is.
        EXPECT_EQ(Load(engine, folder, std::string("first : 1\n") + line + "\nlast : 2"), "error") << line;
        EXPECT_EQ(EntrySources(engine, "first"), "\"1\"") << line;
        EXPECT_EQ(EntrySources(engine, "last"), "-") << line;
    }
    TestFolder folder;
    folder.Write("d.txt", "ok : 1\n\nbroken\n");
    TVanethEngine engine;
    try {
        engine.LoadDictionary(folder.File("d.txt"));
        FAIL() << "no error";
    } catch (const TVanethSyntaxError& e) {
        EXPECT_EQ(e.line, 3u);
        // Describe wraps the message with the file path and the line number.
        EXPECT_EQ(e.Describe(), "error (" + folder.File("d.txt") + " line 3)");
    }
}

TEST(DictionaryFile, MissingFileGivesZero) {
    TestFolder folder;
    TVanethEngine engine;
    // A missing file returns 0 instead of raising an error.
    EXPECT_EQ(engine.LoadDictionary(folder.File("none.txt")), 0);
}

namespace {

// This header opens every saved file, with CR LF line ends as in the entry lines.
const std::string kHeader = "#\r\n# Vaneth\x83\x5a\x81\x5b\x83\x75\x83\x74\x83\x40\x83\x43\x83\x8b\r\n#\r\n";

}  // namespace

TEST(DictionaryFile, SaveFormat) {
    TestFolder folder;
    TVanethEngine engine;
    // The trailing separator is part of the data path that save targets are checked against.
    engine.SetDataPath(folder.Path() + TestFolder::Sep());
    Load(engine, folder, "a, b : x, ${c}y");
    // "none" is not an entry. It still gets its heading but no line, and the save still returns 1.
    // Texts are written quoted and the entry call ${c} bare, with words joined by " , ".
    ASSERT_EQ(engine.SaveDictionary(folder.File("s.txt"), {"a", "none", "b"}, false), 1);
    EXPECT_EQ(folder.Read("s.txt"), kHeader +
                                        "# Entry a\r\na : \"x\" , ${c}\"y\"\r\n"
                                        "# Entry none\r\n"
                                        "# Entry b\r\nb : \"x\" , ${c}\"y\"\r\n");
    // Enciphering changes only the entry line; the header and the heading stay plain.
    ASSERT_EQ(engine.SaveDictionary(folder.File("e.txt"), {"a"}, true), 1);
    EXPECT_EQ(folder.Read("e.txt"),
              kHeader + "# Entry a\r\n" + EncipherLine("a : \"x\" , ${c}\"y\"") + "\r\n");
}

// A saved word reads back with the same result (several text pieces may come
// back as one, so results are compared, not forms).
TEST(DictionaryFile, SaveAndReloadGiveTheSameWords) {
    TestFolder folder;
    TVanethEngine first;
    first.SetDataPath(folder.Path() + TestFolder::Sep());
    // The words mix bare text, a quoted comma, an entry call followed by text, a script, an
    // escaped quote and ${0}.
    Load(first, folder,
         "greet, hello : hi there, \"a, b\" , ${name}san, $(echo x  y), \"quote \\\" inside\", ${0}\n"
         "name : \x82\xb1\x82\xf1\n"
         "empty :\n");
    // Both save forms must reload to the same results.
    for (bool encipher : {false, true}) {
        ASSERT_EQ(first.SaveDictionary(folder.File("s.txt"), {"greet", "hello", "name", "empty"}, encipher), 1);
        TVanethEngine second;
        ASSERT_EQ(second.LoadDictionary(folder.File("s.txt")), 1);
        for (const char* name : {"greet", "hello", "name", "empty"})
            EXPECT_EQ(EntryResults(second, name), EntryResults(first, name)) << name;
        // The entry greet keeps all six words. Its third word, ${name}san, still resolves through
        // name after the reload.
        EXPECT_EQ(EntryResults(second, "greet").size(), 6u);
        EXPECT_EQ(EntryResults(second, "greet")[2], "\x82\xb1\x82\xf1san");
    }
}

TEST(DictionaryFile, SaveStaysInsideTheDataFolder) {
    TestFolder folder;
    TVanethEngine engine;
    const std::string data = folder.Path() + TestFolder::Sep();
    engine.SetDataPath(data);
    engine.AddWord("a", "x");
    // Refused are parent steps in either separator, a path elsewhere, a drive prefix, a stream
    // suffix, a share path, device names with or without an extension, a trailing dot or blank,
    // the folder itself, a control character, and a trailing "..".
    const std::string refused[] = {
        data + "..\\out.txt", data + "../out.txt", data + "sub/../../out.txt", "/tmp/out.txt",
        data + "C:\\out.txt", data + "out.txt:stream", data + "\\\\server\\share\\x", data + "con",
        data + "nul.txt", data + "out.", data + "out ", data + "", data + "a\nb", folder.File("x") + "/..",
    };
    for (const auto& path : refused) EXPECT_EQ(engine.SaveDictionary(path, {"a"}, false), 0) << path;
    // Another folder that merely starts like the data folder.
    EXPECT_EQ(engine.SaveDictionary(folder.Path() + "x.txt", {"a"}, false), 0);
    // A plain name directly inside the data folder is accepted.
    EXPECT_EQ(engine.SaveDictionary(data + "ok.txt", {"a"}, false), 1);
    EXPECT_EQ(engine.SaveDictionary(data + "sub" + TestFolder::Sep() + "none.txt", {"a"}, false), 0);
    // A trail byte equal to "\" is part of the name, not a separator.
    EXPECT_EQ(engine.SaveDictionary(data + "\x95\x5c.txt", {"a"}, false), 1);
    EXPECT_EQ(folder.Read("\x95\x5c.txt"), kHeader + "# Entry a\r\na : \"x\"\r\n");
    // A real backslash after that two-byte name still climbs out of the folder, so the save is
    // refused.
    EXPECT_EQ(engine.SaveDictionary(data + "\x95\x5c\\..\\..\\x.txt", {"a"}, false), 0);
}

TEST(DictionaryFile, FailedSaveKeepsTheOldFileAndReportsFailure) {
    TestFolder folder;
    TVanethEngine engine;
    engine.SetDataPath(folder.Path() + TestFolder::Sep());
    // This content must survive every failed save below.
    folder.Write("s.txt", "old : 1\r\n");
    engine.AddWord("a", "x");
    // A file that cannot be created (its folder does not exist).
    EXPECT_EQ(engine.SaveDictionary(folder.File("none") + TestFolder::Sep() + "s.txt", {"a"}, false), 0);
    // A target marked read-only is left as it is, although a rename could replace it.
    std::filesystem::permissions(folder.File("s.txt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    // The read-only target is refused in both the plain and the enciphered form.
    EXPECT_EQ(engine.SaveDictionary(folder.File("s.txt"), {"a"}, false), 0);
    EXPECT_EQ(engine.SaveDictionary(folder.File("s.txt"), {"a"}, true), 0);
    EXPECT_EQ(folder.Read("s.txt"), "old : 1\r\n");
    std::filesystem::permissions(folder.File("s.txt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // Once the file is writable again, the save replaces the old content completely.
    EXPECT_EQ(engine.SaveDictionary(folder.File("s.txt"), {"a"}, false), 1);
    EXPECT_EQ(folder.Read("s.txt"), kHeader + "# Entry a\r\na : \"x\"\r\n");
    // No temporary file stays behind, after a failure or a success.
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(folder.Path()))
        files.push_back(item.path().filename().string());
    // Only s.txt remains, so no temporary file is left behind.
    EXPECT_EQ(files, std::vector<std::string>{"s.txt"});
}

// A saved file reads back as exactly the entries saved: a word holding a line
// feed does not split its line (it is written enciphered), and an entry whose
// name is not an identifier is left out, with the save reporting failure,
// rather than read back into another entry.
TEST(DictionaryFile, SavedEntriesReadBackAsThemselves) {
    const struct {
        std::string source;              // the dictionary loaded first
        std::string script;              // then run
        std::vector<std::string> names;  // saved, in this order
        int result;                      // of the save
        std::vector<std::string> kept;   // the entries that read back as they were
        std::vector<std::string> absent; // entries the reload must not have
    } cases[] = {
        // A line feed made by a script, followed by another entry.
        {"z : keep", "$(set a x$(chr 10)evil)", {"a", "z"}, 1, {"a", "z"}, {"evil"}},
        {"z : keep", "$(set a x$(chr 10)y:injected)$(adddict a $(chr 10)$(chr 10))$(adddict a plain)",
         {"z", "a"}, 1, {"a", "z"}, {"y"}},
        // Read from an enciphered line, where it can stand inside a text.
        {EncipherLine("a : \"x\ny : injected\"") + "\nz : keep", "", {"a", "z"}, 1, {"a", "z"}, {"y"}},
        {EncipherLine("a : \"\nend\" , \"a\r\nb\" , ${z}") + "\nz : keep", "", {"z", "a"}, 1, {"a", "z"},
         {"end"}},
        // Names that are not identifiers.
        {"a : original\nz : keep", "$(set a:b x)", {"a", "a:b", "z"}, 0, {"a", "z"}, {"b"}},
        {"a : original\nz : keep", "$(set $(chr 45)a x)", {"a b", "-a", "", "a\nb : c", "z", "a"}, 0, {"a", "z"},
         {"b", "c"}},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        TVanethEngine first;
        first.SetDataPath(folder.Path() + TestFolder::Sep());
        ASSERT_EQ(Load(first, folder, c.source), "1") << c.source;
        first.RunScript(c.script);
        for (const auto& name : c.names)
            if (first.Dictionary().FindEntry(name) == 0) first.SetWord(name, "x");
        for (bool encipher : {false, true}) {
            // A result of 0 marks a left-out name, yet the valid entries are still written.
            EXPECT_EQ(first.SaveDictionary(folder.File("s.txt"), c.names, encipher), c.result) << c.source;
            TVanethEngine second;
            std::string loaded;
            try {
                loaded = std::to_string(second.LoadDictionary(folder.File("s.txt")));
            } catch (const TVanethSyntaxError& e) {
                loaded = e.what();
            }
            // The reload must succeed, which shows that no saved line is one the reader rejects.
            EXPECT_EQ(loaded, "1") << c.source;
            // Results, not forms: a word of several text pieces may come back as one.
            for (const auto& name : c.kept)
                EXPECT_EQ(EntryResults(second, name), EntryResults(first, name)) << c.source << " " << name;
            for (const auto& name : c.absent) EXPECT_EQ(EntrySources(second, name), "-") << c.source << " " << name;
            // Matching the kept count shows that no injected entry such as "y" or "evil" appeared.
            EXPECT_EQ(second.EntryCount(), c.kept.size()) << c.source;
        }
    }
    // A plain save keeps the plain form for every line without a line feed.
    TestFolder folder;
    TVanethEngine engine;
    engine.SetDataPath(folder.Path() + TestFolder::Sep());
    Load(engine, folder, "z : keep");
    // The script "$(chr 10)" puts a line feed inside the word of a.
    engine.RunScript("$(set a x$(chr 10)y)");
    ASSERT_EQ(engine.SaveDictionary(folder.File("s.txt"), {"a", "z"}, false), 1);
    // Only the line for a is enciphered, because its word holds a line feed; z stays plain.
    EXPECT_EQ(folder.Read("s.txt"), kHeader + "# Entry a\r\n" + EncipherLine("a : \"x\ny\"") +
                                        "\r\n# Entry z\r\nz : \"keep\"\r\n");
}

TEST(DictionaryFile, OlderFormat) {
    // The "[SAKURA]" header is trimmed and may end in CR LF. Each "#name" starts an entry
    // "piro..name", with blanks turned to ".", and its word is the next non-blank line, trimmed. A
    // line "countN" gathers #name1 to #nameN into name, while #greet10 lies beyond count 2 and
    // stays separate. Text before the first "#" is ignored.
    const struct { std::string text; std::string entry; std::string words; } cases[] = {
        {"[SAKURA]\n#greet\nhello\n", "piro..greet", "\"hello\""},
        {"[SAKURA]\n#greet\ncount2\n#greet1\nhi\n#greet2\nyo\n", "piro..greet", "\"hi\" , \"yo\""},
        {"[SAKURA]\n#greet\ncount2\n#greet1\nhi\n#greet10\nten\n", "piro..greet10", "\"ten\""},
        {"[SAKURA]\nstray\n#a b\n\n  one  \ntwo\n", "piro..a.b", "\"one\""},
        {"  [SAKURA]  \r\n#x\r\ny\r\n", "piro..x", "\"y\""},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        TVanethEngine engine;
        TNS_VanethANI loader;
        loader.engine = &engine;
        folder.Write("old.txt", c.text);
        // The second argument "dict" is what these calls pass for the older-format files.
        EXPECT_EQ(loader.LoadDictionaryFile(folder.File("old.txt"), "dict"), 1) << c.text;
        EXPECT_EQ(EntrySources(engine, c.entry), c.words) << c.text;
    }
    TestFolder folder;
    folder.Write("old.txt", "[SAKURA]\n#x\ny\n");
    TVanethEngine engine;
    TNS_VanethANI loader;
    loader.engine = &engine;
    // With "other" as the second argument, a valid file gives 0, and so does a missing file.
    EXPECT_EQ(loader.LoadSakuraDictionary(folder.File("old.txt"), "other"), 0);
    EXPECT_EQ(loader.LoadSakuraDictionary(folder.File("none.txt"), "dict"), 0);
}
