/*
 * Tests the engine end to end: storing words in entries, running scripts and entries, random
 * picks, call history read back through number calls, and-entry calls, matching entries, and the
 * limits on recursion, script nesting and output. The fixture's Run checks after every script that
 * the script engine's stack and run depths are back to zero, so most tests also check that nothing
 * stays pushed. FixRandom hands a TFixedRandom to the engine through a unique_ptr, so each pick
 * draws its values from the given sequence.
 */
#include "engine/vanethdictionary.h"
#include "engine/vanethcompiler.h"
#include "engine/vanethengine.h"
#include "engine/vanethmatch.h"
#include "script/vxsengine.h"
#include "fixedrandom.h"

#include <gtest/gtest.h>

namespace {

class EngineTest : public ::testing::Test {
protected:
    // Installs a fixed random sequence and returns it for inspection.
    TFixedRandom* FixRandom(std::deque<uint32_t> values) {
        auto* r = new TFixedRandom(std::move(values));
        engine.Vxs().SetRandomSource(std::unique_ptr<TRandomSource>(r));
        return r;
    }
    std::string Run(const std::string& text) {
        std::string result = engine.RunScript(text);
        EXPECT_EQ(engine.Vxs().StackDepth(), 0u) << text;
        EXPECT_EQ(engine.Vxs().RunDepth(), 0u) << text;
        return result;
    }
    TVanethEngine engine;
};

}  // namespace

TEST_F(EngineTest, EncodeEntryName) {
    // In these cases plain letters and digits are kept, other single bytes become '.', some
    // two-byte pairs are kept whole, an unpaired byte at the end is dropped, and the empty name
    // stays empty.
    const struct { std::string in, out; } cases[] = {
        {"a b", "a.b"}, {"#x", ".x"}, {"Ab9", "Ab9"}, {"\xb1", "."},
        {"\x82\xa0", "\x82\xa0"}, {"\x83\x5c!", "\x83\x5c."}, {"ab\x82", "ab"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(engine.EncodeEntryName(c.in), c.out) << c.in;
}

TEST_F(EngineTest, AddSetClearAndCounts) {
    // Clearing an unknown name returns 0 and does not create an entry.
    EXPECT_EQ(engine.ClearEntry("never"), 0);
    EXPECT_EQ(engine.Dictionary().FindEntry("never"), 0u);
    EXPECT_NE(engine.AddWord("a", "x"), 0u);
    // An empty text adds nothing and returns 0.
    EXPECT_EQ(engine.AddWord("a", ""), 0u);
    engine.AddWord("a", "y");
    engine.AddWord("b", "x");
    // "x" is shared by a and b and "y" is a's own, so two distinct words are stored.
    EXPECT_EQ(engine.WordCount(), 2u);
    EXPECT_EQ(engine.EntryCount(), 2u);
    // SetWord replaces all of a's words, so "${a}" can only give "z".
    engine.SetWord("a", "z");
    EXPECT_EQ(Run("${a}"), "z");
    EXPECT_EQ(engine.ClearEntry("a"), 1);
    EXPECT_EQ(engine.RunFirstWord("a"), "");
    EXPECT_EQ(engine.RunEntry("a"), "");
    // A cleared entry is still counted.
    EXPECT_EQ(engine.EntryCount(), 2u);
    engine.SetDataPath("dic\\");
    EXPECT_EQ(engine.GetDataPath(), "dic\\");
}

TEST_F(EngineTest, EntriesRunByTheirIds) {
    engine.AddWord("one", "only");
    engine.AddWord("first", "a");
    engine.AddWord("first", "b");
    const unsigned one = engine.Dictionary().FindEntry("one");
    const unsigned first = engine.Dictionary().FindEntry("first");
    // Ids run entries directly; id 0 and the id of a cleared entry both give "".
    EXPECT_EQ(engine.RunEntryId(one), "only");
    EXPECT_EQ(engine.RunFirstWordId(first), engine.RunFirstWord("first"));
    EXPECT_EQ(engine.RunFirstWordId(one), "only");
    EXPECT_EQ(engine.RunEntryId(0), "");
    EXPECT_EQ(engine.RunFirstWordId(0), "");
    engine.ClearEntry("one");
    EXPECT_EQ(engine.RunEntryId(one), "");
    EXPECT_EQ(engine.RunFirstWordId(one), "");
}

TEST_F(EngineTest, WriteProtection) {
    engine.AddWord("p", "old");
    EXPECT_TRUE(engine.ProtectEntry("p"));
    // A second ProtectEntry returns false. Writes to the protected entry still return 1 but leave
    // it holding "old", whether made from the API or by a script's set.
    EXPECT_FALSE(engine.ProtectEntry("p"));
    EXPECT_EQ(engine.SetWord("p", "new"), 1u);
    EXPECT_EQ(engine.AddWord("p", "more"), 1u);
    EXPECT_EQ(engine.ClearEntry("p"), 1);
    EXPECT_EQ(engine.RunEntry("p"), "old");
    EXPECT_EQ(Run("$(set p new)${p}"), "old");
    // Protecting an unknown name creates it, and it stays empty.
    EXPECT_TRUE(engine.ProtectEntry("q"));
    EXPECT_EQ(engine.AddWord("q", "x"), 1u);
    EXPECT_EQ(engine.RunEntry("q"), "");
}

TEST_F(EngineTest, RunScriptKeepsBlanksAndRunsCalls) {
    engine.AddWord("x", "y");
    EXPECT_EQ(Run(""), "");
    EXPECT_EQ(Run("abc"), "abc");
    EXPECT_EQ(Run("${x}"), "y");
    EXPECT_EQ(Run("  a ${x}  "), "  a y  ");
}

TEST_F(EngineTest, PicksFollowTheRandomSource) {
    engine.AddWord("e", "first");
    engine.AddWord("e", "second");
    engine.AddWord("e", "second");
    // By the scaling in the comment below, 10923 * 3 / 32767 just passes 1 and picks index 1.
    // Indexes 1 and 2 both hold "second", so 32767 needs no finer check.
    FixRandom({0});
    EXPECT_EQ(engine.RunEntry("e"), "first");
    FixRandom({32767});
    EXPECT_EQ(engine.RunEntry("e"), "second");
    FixRandom({10922});  // 10922 * 3 / 32767 = 0.99997: still the first
    EXPECT_EQ(engine.RunEntry("e"), "first");
    FixRandom({10923});
    EXPECT_EQ(engine.RunEntry("e"), "second");
}

TEST_F(EngineTest, EveryPositionOfALongListIsReachable) {
    // 40000 words are more than one 15-bit draw (0 to 32767) can address, so each pick takes two
    // values from the source.
    for (int i = 0; i < 40000; ++i) engine.AddWord("long", std::to_string(i));
    FixRandom({32767, 32767});
    EXPECT_EQ(engine.RunEntry("long"), "39999");
    FixRandom({0, 1});
    EXPECT_EQ(engine.RunEntry("long"), "0");
    // Positions between two 15-bit steps are reached by the second draw.
    FixRandom({1, 0});
    EXPECT_EQ(engine.RunEntry("long"), "1");
}

TEST_F(EngineTest, HistoryOfEntryCalls) {
    engine.AddWord("a", "p");
    engine.AddWord("a", "q");
    engine.AddWord("empty", "${nothing}");
    engine.AddWord("b", "B");
    engine.AddWord("b", "A");
    engine.AddWord("c", "p");
    engine.AddWord("c", "B");
    // Number calls read the run's entry calls in order from 0, so "${0}" repeats the first call
    // and "${1}" is empty when only one call was made.
    FixRandom({32767, 0});
    EXPECT_EQ(Run("${a} ${0}"), "q q");
    EXPECT_EQ(Run("${a}${1}"), "p");
    EXPECT_EQ(Run("${nothing}${a}${0}"), "pp");          // unknown entries record nothing
    // The empty result of "${empty}" is call 0 and a's "p" is call 1, which gives "pp||".
    EXPECT_EQ(Run("${empty}${a}${1}|${0}|"), "pp||");   // an empty result counts
    EXPECT_EQ(Run("${b&c}${0}"), "BB");                  // and-entry calls count
    // The a call inside the script is call 1 during the script, but that history is gone after it,
    // so the trailing "${1}" is empty.
    EXPECT_EQ(Run("${a}$(echo ${a} ${1})${1}"), "pp p");  // script results are cut after it
    // A new run starts with no history.
    EXPECT_EQ(Run("${0}"), "");
}

TEST_F(EngineTest, AndEntryCalls) {
    engine.AddWord("a", "x");
    engine.AddWord("a", "y");
    engine.AddWord("b", "y");
    engine.AddWord("b", "z");
    engine.AddWord("via", "${a}");
    engine.AddWord("none", "w");
    FixRandom({0});
    // y is the only word in both a and b, and a and none have no word in common.
    EXPECT_EQ(Run("${a&b}"), "y");
    EXPECT_EQ(Run("${a&none}"), "");
    // via reaches a's words through its call word, and the unknown name does not empty the result;
    // with both names unknown nothing is picked.
    EXPECT_EQ(Run("${via&unknown}"), "x");  // entry-call words are seen through
    EXPECT_EQ(Run("${unknown&other}"), "");
}

TEST_F(EngineTest, RecursionEndsAtTheDepthLimit) {
    engine.AddWord("self", "${self}");
    engine.AddWord("grow", "a${grow}");
    engine.AddWord("script", "b$(echo ${script})");
    engine.AddWord("mutual1", "$(echo ${mutual2})");
    engine.AddWord("mutual2", "c${mutual1}");
    // Pure self-recursion gives "", and grow gives one 'a' per level until the run depth limit
    // stops it, so only a's come out and there are fewer than kMaxRunDepth + 1 of them.
    EXPECT_EQ(Run("${self}"), "");
    std::string a = Run("${grow}");
    EXPECT_GT(a.size(), 50u);
    EXPECT_LT(a.size(), TVxsEngine::kMaxRunDepth + 1);
    EXPECT_EQ(a.find_first_not_of('a'), std::string::npos);
    EXPECT_FALSE(Run("${script}").empty());
    EXPECT_FALSE(Run("${mutual1}").empty());
    EXPECT_EQ(engine.RunEntry("grow").substr(0, 3), "aaa");
    // A run from RunEntry must also leave the stack empty.
    EXPECT_EQ(engine.Vxs().StackDepth(), 0u);
}

namespace {

// "$(echo a" levels deep around "x": each argument a text and the next script.
std::string Nested(unsigned levels) {
    // Each level echoes "a" and the next level, so running Nested(n) gives n a's followed by "x".
    std::string text;
    for (unsigned i = 0; i < levels; ++i) text += "$(echo a";
    text += "x";
    for (unsigned i = 0; i < levels; ++i) text += ")";
    return text;
}

}  // namespace

TEST_F(EngineTest, ScriptsNestedToTheLimitRunFully) {
    const std::string full = std::string(kMaxScriptNesting, 'a') + "x";
    EXPECT_EQ(Run(Nested(100)), std::string(100, 'a') + "x");
    EXPECT_EQ(Run(Nested(kMaxScriptNesting)), full);
    // Stored, and reached through entry calls.
    engine.AddWord("deep", Nested(kMaxScriptNesting));
    engine.AddWord("outer0", "${deep}");
    for (int i = 1; i < 16; ++i) engine.AddWord("outer" + std::to_string(i), "${outer" + std::to_string(i - 1) + "}");
    EXPECT_EQ(Run("${outer15}"), full);
    // Its source form, as a save writes it, runs the same.
    TNS_VanethDictionary& store = engine.Dictionary();
    EXPECT_EQ(Run(store.GetWord(store.GetFirstWordId(store.FindEntry("deep")))->GetSource()), full);
    // One level more: the innermost "$(" stays text, and nothing breaks.
    const std::string over = Run(Nested(kMaxScriptNesting + 1));
    EXPECT_NE(over.find("$("), std::string::npos) << over.substr(0, 300);
    EXPECT_EQ(engine.Vxs().StackDepth(), 0u);
}

namespace {

class ThrowingCommand : public TVxsFunction_base {
public:
    using TVxsFunction_base::TVxsFunction_base;
    bool Describe() override {
        // The name set here is the one scripts call, as in "$(throw)".
        name = "throw";
        return true;
    }
    // The thrown std::string is what the test expects RunScript to let out.
    std::string Call(const std::vector<std::string>&) override { throw std::string("error"); }
};

}  // namespace

TEST_F(EngineTest, AThrowUndoesEveryPush) {
    // The command is handed to the script engine through a unique_ptr.
    engine.Vxs().Register(std::unique_ptr<TVxsFunction_base>(new ThrowingCommand(&engine.Vxs())));
    // The throw happens inside a loop, two scripts and several entry calls, so every level has
    // pushed state that must be undone.
    engine.AddWord("deep", "x$(loop 2 ${deeper})");
    engine.AddWord("deeper", "${a}$(throw)");
    engine.AddWord("a", "A");
    EXPECT_THROW(engine.RunScript("${a}$(echo ${deep})"), std::string);
    EXPECT_EQ(engine.Vxs().StackDepth(), 0u);
    EXPECT_EQ(engine.Vxs().RunDepth(), 0u);
    // No stale context is left for the next run to record into.
    EXPECT_EQ(Run("${0}"), "");
}

TEST_F(EngineTest, MatchingEntries) {
    TNS_VanethMatchDictionary& m = engine.Matches();
    // A null match is rejected with 0.
    EXPECT_EQ(m.AddMatch(nullptr), 0u);
    unsigned e1 = m.AddMatch(std::unique_ptr<TVanethMatch_base>(
        new TVanethMatchFind("system.Sentence", {"hello"})));
    // An identical definition returns the entry made for the first, named "system.match1".
    unsigned again = m.AddMatch(std::unique_ptr<TVanethMatch_base>(
        new TVanethMatchFind("system.Sentence", {"hello"})));
    EXPECT_EQ(e1, again);
    EXPECT_EQ(*engine.Dictionary().EntryName(e1), "system.match1");
    m.AddMatch(std::unique_ptr<TVanethMatch_base>(new TVanethMatchFind("system.Sentence", {"nope"})));
    // A find with no text matches the sentence "well hello there", while "nope" does not, so e1
    // and e3 are collected in order.
    unsigned e3 = m.AddMatch(std::unique_ptr<TVanethMatch_base>(new TVanethMatchFind("system.Sentence")));
    EXPECT_EQ(engine.MatchCount(), 3u);
    std::vector<unsigned> ids;
    // No matching entry holds words yet, so nothing is picked.
    EXPECT_EQ(engine.RunMatchingEntry(), "");  // matching entries hold no words yet
    engine.Dictionary().InsertWordText(e1, "hi");
    engine.SetWord("system.Sentence", "well hello there");
    EXPECT_EQ(m.CollectMatchingEntries(ids), 2u);
    EXPECT_EQ(ids, (std::vector<unsigned>{e1, e3}));
    FixRandom({0});
    EXPECT_EQ(engine.RunMatchingEntry(), "hi");
}

TEST_F(EngineTest, DoublingDictionariesStopAtTheOutputLimit) {
    // The limit is 1 << 20 bytes of output.
    engine.Vxs().SetOutputLimit(1 << 20);
    // "double" doubles its output through "${0}" and "wide" repeats it, so both pass the limit and
    // the run gives "", as does an endless while.
    engine.AddWord("double", "xy${double}${0}");
    engine.AddWord("wide", "$(echo ${wide} ${0} ${0} ${0})");
    EXPECT_EQ(Run("${double}"), "");
    EXPECT_EQ(Run("${wide}"), "");
    EXPECT_EQ(Run("$(while 1 abc)"), "");
    // The next top-level run starts with a fresh allowance.
    EXPECT_EQ(Run("$(echo ok)"), "ok");
    // 1000 copies of "abc" are 3000 bytes, well under the limit.
    EXPECT_EQ(Run("$(loop 1000 abc)").size(), 3000u);
}

TEST_F(EngineTest, CountersDoNotGrowTheStore) {
    engine.AddWord("talk", "hello");
    // Each inc stores a new counter word under a new id and frees the old one, so the live count
    // stays the same.
    engine.AddWord("tick", "$(inc seconds)");
    engine.RunEntry("tick");
    const unsigned live = engine.Dictionary().LiveWordCount();
    unsigned last = engine.Dictionary().GetFirstWordId(engine.Dictionary().FindEntry("seconds"));
    for (int i = 0; i < 2000; ++i) {
        engine.RunEntry("tick");
        const unsigned id = engine.Dictionary().GetFirstWordId(engine.Dictionary().FindEntry("seconds"));
        ASSERT_GT(id, last) << "ids are never given twice";
        last = id;
    }
    // The first tick run plus 2000 more gives 2001.
    EXPECT_EQ(engine.RunFirstWord("seconds"), "2001");
    EXPECT_EQ(engine.Dictionary().LiveWordCount(), live);
    // A loop inside one run counts without growing the store either.
    EXPECT_EQ(Run("$(loop 3000 $(inc seconds))"), "");
    EXPECT_EQ(engine.RunFirstWord("seconds"), "5001");
    EXPECT_EQ(engine.Dictionary().LiveWordCount(), live);
    // The only word left over is the one "$(set v 0)" stores in v.
    EXPECT_EQ(Run("$(foreach v tick $(inc seconds))$(set v 0)"), "");
    EXPECT_EQ(engine.Dictionary().LiveWordCount(), live + 1);
}

TEST_F(EngineTest, AWordThatEmptiesItsOwnEntryRunsToItsEnd) {
    // Each run drops the running word from every entry that held it; the
    // rest of the word still runs (a freed tree would be read after free).
    engine.AddWord("x", "$(set x done)${y}$(echo still)");
    engine.AddWord("y", "$(clear y)why");
    engine.AddWord("z", "${x}");
    EXPECT_EQ(engine.RunEntry("z"), "whystill");
    EXPECT_EQ(engine.RunEntry("x"), "done");
    EXPECT_EQ(engine.RunEntry("y"), "");
    // f overwrites itself with "1", but its first run still returns "first".
    engine.AddWord("f", "$(set f 1)first");
    EXPECT_EQ(engine.RunFirstWord("f"), "first");
    engine.AddWord("a", "$(clear a)$(clear b)and");
    // a's word is added to b as well, so the and-call picks it, and running it clears both
    // entries.
    engine.Dictionary().AddWordId(engine.Dictionary().CreateEntry("b"), engine.Dictionary().GetFirstWordId(
                                                                           engine.Dictionary().FindEntry("a")));
    EXPECT_EQ(Run("${a&b}"), "and");
    EXPECT_EQ(engine.EntryWordCount("a") + engine.EntryWordCount("b"), 0u);
}
