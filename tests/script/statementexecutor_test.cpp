/*
 * Tests the control words a statement can start with (if, loop, until, while, foreach, the ?
 * random choice, silent and NULL) plus ordinary command calls. Run checks after each script that
 * the engine's command stack is empty again. FixRandom queues the draws that random picks consume.
 * The cases pin which words count as false, that a wrong word count runs nothing, that only the
 * taken branch or chosen alternative runs, and that foreach walks the list as it was when the walk
 * began.
 */
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"
#include "script/vxsengine.h"
#include "tests/engine/fixedrandom.h"

#include <gtest/gtest.h>

namespace {

class StatementTest : public ::testing::Test {
protected:
    // Draws are used in order: 0 picks the first alternative and 32767 the last.
    void FixRandom(std::deque<uint32_t> values) {
        engine.Vxs().SetRandomSource(std::unique_ptr<TRandomSource>(new TFixedRandom(std::move(values))));
    }
    std::string Run(const std::string& text) {
        std::string result = engine.RunScript(text);
        EXPECT_EQ(engine.Vxs().StackDepth(), 0u) << text;
        return result;
    }
    std::string Entry(const std::string& name) { return engine.RunFirstWord(name); }
    TVanethEngine engine;
};

}  // namespace

TEST_F(StatementTest, IfAndTruth) {
    // Only "false", "0" and an empty value count as false. Upper case, a second zero or a leading
    // space make the condition true.
    const struct { std::string condition; const char* result; } cases[] = {
        {"false", "no"}, {"0", "no"}, {"${none}", "no"}, {"FALSE", "yes"}, {"00", "yes"},
        {"\" 0\"", "yes"}, {"no", "yes"}, {"1", "yes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run("$(if " + c.condition + " yes no)"), c.result) << c.condition;
    EXPECT_EQ(Run("$(if 1 then)"), "then");
    EXPECT_EQ(Run("$(if 0 then)"), "");
    // Entry a stays empty afterwards, so the branch did not run.
    EXPECT_EQ(Run("$(if 1 $(set a 1) b c d)"), "");  // wrong count runs nothing
    EXPECT_EQ(Entry("a"), "");
    EXPECT_EQ(Run("$(\"if\" 1 quoted)"), "quoted");
    // A control word must appear literally in the statement. A substituted "if" is looked up as a
    // command, and no such command exists.
    EXPECT_EQ(Run("$($(echo if) 1 substituted)"), "");  // not a control word, no command
}

TEST_F(StatementTest, Loops) {
    EXPECT_EQ(Run("$(loop 3 x)"), "xxx");
    // Non-numeric, zero and negative counts run no pass.
    for (const char* count : {"abc", "0", "-2"}) EXPECT_EQ(Run(std::string("$(loop ") + count + " x)"), "");
    EXPECT_EQ(Run("$(loop 2 x y)"), "");
    // until runs its body while the condition is false. done becomes 1 after one pass, so x
    // appears once.
    EXPECT_EQ(Run("$(until ${done} $(set done 1)x)"), "x");
    EXPECT_EQ(Run("$(set w 1;while ${w} $(set w 0)y)"), "y");
    EXPECT_EQ(Run("$(while 0 z)"), "");
}

TEST_F(StatementTest, EachPassHasItsOwnHistory) {
    engine.AddWord("a", "p");
    engine.AddWord("a", "q");
    FixRandom({0, 32767});
    // The p picked before the loop never reappears inside a pass, because ${0} and ${1} read each
    // pass's own picks.
    EXPECT_EQ(Run("${a}$(loop 2 ${a}${0}${1})"), "pqqqq");
}

TEST_F(StatementTest, Foreach) {
    engine.AddWord("list", "x");
    engine.AddWord("list", "y");
    engine.AddWord("list", "x");
    EXPECT_EQ(Run("$(foreach v list $(echo [${v}]))"), "[x][y][x]");
    // Each duplicate is walked, and v keeps the last word walked.
    EXPECT_EQ(Entry("v"), "x");
    engine.ClearEntry("list");
    engine.AddWord("list", "x");
    engine.AddWord("list", "y");
    EXPECT_EQ(Run("$(foreach v list ${v})"), "xy");
    EXPECT_EQ(Entry("v"), "y");
    // An empty or unknown list name, or a missing body, gives "".
    EXPECT_EQ(Run("$(foreach v ${none} z)"), "");
    EXPECT_EQ(Run("$(foreach v unknown z)"), "");
    EXPECT_EQ(Run("$(foreach v list)"), "");
}

TEST_F(StatementTest, ForeachRunsEveryWordTheListHadThoughTheBodyChangesIt) {
    engine.AddWord("list", "a");
    engine.AddWord("list", "b");
    engine.AddWord("list", "c");
    // The first pass empties the list; b and c are then held by no entry but
    // the walk still runs them.
    EXPECT_EQ(Run("$(foreach v list $(clear list)${v})"), "abc");
    EXPECT_EQ(Entry("v"), "c");
    // After the walk a and b go; c stays as the value of v (one word for both).
    EXPECT_EQ(engine.Dictionary().LiveWordCount(), 1u);
}

TEST_F(StatementTest, RandomChoiceRunsOnlyThePick) {
    FixRandom({0});
    EXPECT_EQ(Run("$(? a b c)"), "a");
    FixRandom({32767});
    EXPECT_EQ(Run("$(? a b c)"), "c");
    // Draw 32767 picks the second alternative, so only its set runs and p stays empty.
    EXPECT_EQ(Run("$(? $(set p 1)P $(set q 1)Q)"), "Q");
    EXPECT_EQ(Entry("p"), "");
    EXPECT_EQ(Entry("q"), "1");
    EXPECT_EQ(Run("$(?)"), "");
    // A single alternative is a choice too.
    FixRandom({32767});
    EXPECT_EQ(Run("$(? a)"), "a");
}

TEST_F(StatementTest, SilentAndNull) {
    // silent drops the output of the statements before it within the same substitution. Text
    // outside the substitution and statements after silent are kept.
    EXPECT_EQ(Run("$(echo a;silent)"), "");
    EXPECT_EQ(Run("$(echo a;silent;echo b)"), "b");
    EXPECT_EQ(Run("x$(echo a;silent)y"), "xy");
    // NULL gives "" and its body does not run, so n stays unset.
    EXPECT_EQ(Run("$(NULL $(set n 1))"), "");
    EXPECT_EQ(Entry("n"), "");
}

TEST_F(StatementTest, CommandCalls) {
    // An unknown command yields "", but its argument substitution has already run. Command names
    // are case-sensitive, so "Echo" is unknown.
    EXPECT_EQ(Run("$(nosuch $(set x 1))"), "");
    EXPECT_EQ(Entry("x"), "1");  // arguments run before the name is looked up
    EXPECT_EQ(Run("$(Echo a)"), "");
    EXPECT_EQ(Run("$(echo a b;echo c)"), "a bc");
}
