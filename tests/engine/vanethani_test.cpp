/*
 * Tests the ini loader TNS_VanethANI against a real engine in a temporary folder. TLoaded wires
 * the loader to its engine before any load and uses the folder, ending in a separator, as the data
 * path. Load writes the given text as vaneth.ini and reads it, so dictionary and include names are
 * found in that folder. The tests check key parsing, includes, debugger words and the log,
 * protection after system.OnLoad, what a syntax error leaves loaded, and repeatable random picks.
 */
#include "engine/vanethani.h"

#include <gtest/gtest.h>

#include "engine/vanethinterface.h"
#include "engine/vanethsyntaxerror.h"
#include "pavittesting.h"
#include "tests/common/testfolder.h"

using testing_support::TestFolder;

namespace {

struct TLoaded {
    TestFolder folder;
    TVanethEngine engine;
    // Held by pointer so that a test can move the loader into the interface that closes it.
    std::unique_ptr<TNS_VanethANI> loader = std::make_unique<TNS_VanethANI>();
    std::string data;

    TLoaded() {
        // Must be set before Load, which loads into this engine.
        loader->engine = &engine;
        // Ends in a separator so that file names from the ini can be appended directly.
        data = folder.Path() + TestFolder::Sep();
    }
    void Load(const std::string& ini) {
        folder.Write("vaneth.ini", ini);
        loader->Load(data, folder.File("vaneth.ini"));
    }
};

}  // namespace

TEST(VanethAni, IniKeys) {
    // Security 5, -1 and 9 leave the level as it was, while "abc" reads as 0. Everything after an
    // adddict name forms one word, with inner blanks kept and the ends trimmed; set replaces an
    // entry's words and adddict appends. A "#" only starts a comment at the start of a line, and
    // key names must match exactly and have a colon.
    const struct { std::string ini; unsigned level; std::string entry; std::string words; } cases[] = {
        {"", 2, "resource.homeurl", ""},
        {"security: 5", 2, "", ""},
        {"security: -1", 2, "", ""},
        {"security:3", 3, "", ""},
        {"security: abc", 0, "", ""},
        {"security: 1\nsecurity: 9", 1, "", ""},
        {"adddict: greeting hello  world", 2, "greeting", "\"hello\"\"  \"\"world\""},
        {"adddict:\tgreeting\t hi ", 2, "greeting", "\"hi\""},
        {"adddict: greeting", 2, "greeting", "-"},
        {"set: count 0\nadddict: count 1", 2, "count", "\"0\" , \"1\""},
        {"adddict: count 1\nset: count 0", 2, "count", "\"0\""},
        {"#adddict: a b", 2, "a", "-"},
        {"  # adddict: a b", 2, "a", "-"},
        {"a#b: c\nadddict: x#y z#w", 2, "x#y", "\"z#w\""},
        {"Adddict: a b\nadddict a b", 2, "a", "-"},
        {"debug: debugger", 2, "event.ShioriEcho", "${system.Reference0}\"\\e\""},
    };
    for (const auto& c : cases) {
        TLoaded t;
        t.Load(c.ini);
        EXPECT_EQ(t.loader->SecurityLevel, c.level) << c.ini;
        if (!c.entry.empty()) {
            EXPECT_EQ(EntrySources(t.engine, c.entry), c.words) << c.ini;
        }
    }
}

TEST(VanethAni, DebuggerWordsAndLog) {
    TLoaded t;
    t.folder.Write("d.txt", "system.OnLoad : loaded\nsystem.OnUnload : bye\n");
    t.Load("security: 1\ndebug: log\nsecurity: 3\nsecurity: 7\ndebug: debugger\ndict: d.txt\ndebug: log\n");
    // The debugger word runs system.Reference0, empty here, and then the \e.
    EXPECT_EQ(t.engine.RunScript("${event.ShioriEcho}"), "\\e");
    t.engine.SetWord("system.Reference0", "echo hi");
    EXPECT_EQ(t.engine.RunScript("${event.VanethCommand}"), "$(echo hi)\\e");
    {
        // Closing the interface runs system.OnUnload and writes the unload lines; the scope ends
        // it before the log is read.
        TVanethInterfacePavit pavit(std::move(t.loader), &t.engine);
        pavit.Close();
    }
    EXPECT_EQ(t.folder.Read("vaneth.log"),
              "SecurityLevel 3\r\nSecurityLevel 3\r\nDebugger Enable\r\nloaded\r\nbye\r\nUnload:\r\n"
              "delete object.\r\n");
}

TEST(VanethAni, IncludesReadInPlaceAndEnd) {
    TLoaded t;
    t.folder.Write("one.txt", "order : one\n");
    t.folder.Write("two.txt", "order : two\n");
    t.folder.Write("three.txt", "order : three\n");
    t.folder.Write("inner.ini", "dict: two.txt\ninclude: inner.ini\nadddict: depth x\n");
    t.Load("dict: one.txt\ninclude: inner.ini\ninclude: missing.ini\ndict: three.txt\n");
    // Each reading of inner.ini adds one "two" and one "depth" word, and the self-include reads it
    // again each time; missing.ini is skipped quietly, and "three" comes after the limit stops the
    // nesting.
    EXPECT_EQ(EntrySources(t.engine, "order"), "\"one\" , \"two\" , "
                                               "\"two\" , \"two\" , \"two\" , \"two\" , \"two\" , \"two\" , "
                                               "\"two\" , \"two\" , \"two\" , \"two\" , \"two\" , \"two\" , "
                                               "\"two\" , \"two\" , \"two\" , \"three\"");
    // The self-include nests to the limit and stops.
    EXPECT_EQ(t.engine.Dictionary().EntryWordList(t.engine.Dictionary().FindEntry("depth"))->size(),
              TNS_VanethANI::kMaxIncludeDepth);
}

// A dictionary's start-up entry that saves over the ini file or an included one leaves both as
// they were, so the next start still finds its dictionaries; its other saves are written.
TEST(VanethAni, StartUpSavesLeaveTheIniFilesAlone) {
    TLoaded t;
    const std::string inner = "dict: mine.txt\n";
    const std::string ini = "include: inner.ini\ninclude: missing.ini\ndict: d.txt\n";
    t.folder.Write("inner.ini", inner);
    t.folder.Write("mine.txt", "keep : my own words\n");
    t.folder.Write("d.txt",
                   "system.OnLoad : $(save vaneth.ini keep)$(savecrypt Vaneth.ini keep)$(save inner.ini keep)"
                   "$(save missing.ini keep)$(save copy.txt keep)\n");
    t.folder.Write("vaneth.ini", ini);
    // The ini was written just above, so the loader is called directly.
    t.loader->Load(t.data, t.folder.File("vaneth.ini"));
    EXPECT_EQ(t.folder.Read("vaneth.ini"), ini);
    EXPECT_EQ(t.folder.Read("inner.ini"), inner);
    // A missing included ini is not created by the save either, while the ordinary save to
    // copy.txt below is written.
    EXPECT_FALSE(t.folder.Exists("missing.ini"));
    EXPECT_TRUE(t.folder.Exists("copy.txt"));
    EXPECT_EQ(t.engine.RunEntry("keep"), "my own words");
}

TEST(VanethAni, ProtectionAfterOnLoad) {
    for (unsigned level : {2u, 3u}) {
        TLoaded t;
        t.folder.Write("d.txt", "system.OnLoad : $(set resource.homeurl home)\n");
        t.Load("dict: d.txt\nsecurity: " + std::to_string(level));
        // "system.OnLoad" ran before the protection, so its change holds.
        EXPECT_EQ(t.engine.RunEntry("resource.homeurl"), "home");
        t.engine.SetWord("resource.homeurl", "changed");
        // At level 2 the later change is refused; at level 3 it takes effect.
        EXPECT_EQ(t.engine.RunEntry("resource.homeurl"), level < 3 ? "home" : "changed");
    }
}

TEST(VanethAni, SyntaxErrorStopsTheLoadingButKeepsTheProtection) {
    TLoaded t;
    t.folder.Write("a.txt", "first : 1\n");
    t.folder.Write("b.txt", "second : 2\nbroken\nafter : 3\n");
    t.folder.Write("c.txt", "third : 3\n");
    t.folder.Write("d.txt", "system.OnLoad : $(set loaded yes)\n");
    t.folder.Write("vaneth.ini", "dict: a.txt\ndict: b.txt\ndict: c.txt\ndict: d.txt\n");
    EXPECT_THROW(t.loader->Load(t.data, t.folder.File("vaneth.ini")), TVanethSyntaxError);
    EXPECT_EQ(EntrySources(t.engine, "first"), "\"1\"");
    EXPECT_EQ(EntrySources(t.engine, "second"), "\"2\"");
    EXPECT_EQ(EntrySources(t.engine, "after"), "-");
    EXPECT_EQ(EntrySources(t.engine, "third"), "-");
    EXPECT_EQ(EntrySources(t.engine, "loaded"), "-");
    // SetWord returns 1, yet the entry's source stays empty: the protection is in place even
    // though loading stopped.
    EXPECT_EQ(t.engine.SetWord("resource.homeurl", "x"), 1u);
    EXPECT_EQ(EntrySources(t.engine, "resource.homeurl"), "");
}

TEST(VanethAni, RandomSeedGivesRepeatablePicks) {
    std::string runs[2];
    for (auto& run : runs) {
        TLoaded t;
        t.folder.Write("d.txt", "pick : a, b, c, d, e, f, g, h\n");
        t.Load("randomseed: 1234\ndict: d.txt\n");
        for (int i = 0; i < 20; ++i) run += t.engine.RunEntry("pick");
    }
    // The same seed gives the same 20 picks in two fresh loads.
    EXPECT_EQ(runs[0], runs[1]);
    // The 20 picks are not all the same word, so picks do vary within one run.
    EXPECT_NE(runs[0], std::string(20, runs[0][0]));
}
