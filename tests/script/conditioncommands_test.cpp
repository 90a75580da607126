/*
 * Table-drives the "test" and "[" condition commands through the script engine's function call,
 * then checks that their "true"/"false" texts steer while and if in scripts. Each case pairs the
 * words of a call, command name first, with the exact text it must return.
 */
#include "script/conditioncommands.h"
#include "tests/script/vxsfixture.h"

using ConditionCommands = VxsTest;

TEST_F(ConditionCommands, TestTable) {
    // "<" and ">" compare as text, so "10" < "9" holds, while "-lt" compares numbers. "abc" and
    // "4294967296" compare equal to 0 under "-eq", and a leading "+" or space is accepted. Wrong
    // word counts and unknown or upper-case operators give "false". "[" takes a closing "]" only
    // as its last word.
    const struct { std::vector<std::string> words; const char* result; } cases[] = {
        {{"test", "a", "==", "a"}, "true"},
        {{"test", "a", "=", "b"}, "false"},
        {{"test", "a", "!=", "b"}, "true"},
        {{"test", "10", "<", "9"}, "true"},
        {{"test", "10", "-lt", "9"}, "false"},
        {{"test", "abc", "-eq", "0"}, "true"},
        {{"test", "a"}, "false"},
        {{"test", "a", "==", "a", "x"}, "false"},
        {{"test", "a", "-EQ", "a"}, "false"},
        {{"test", "a", "<", "ab"}, "true"},
        {{"test", "", "<", "a"}, "true"},
        {{"test", "a", "<", "\x82\xa0"}, "true"},
        {{"test", "+5", "-eq", "5"}, "true"},
        {{"test", " 7", "-eq", "7"}, "true"},
        {{"test", "b", ">", "a"}, "true"},
        {{"test", "a", ">=", "a"}, "true"},
        {{"test", "a", "<=", "b"}, "true"},
        {{"test", "3", "-ne", "4"}, "true"},
        {{"test", "5", "-gt", "-6"}, "true"},
        {{"test", "5", "-le", "5"}, "true"},
        {{"test", "5", "-ge", "6"}, "false"},
        {{"test", "4294967296", "-eq", "0"}, "true"},
        {{"test", "a", "~", "a"}, "false"},
        {{"[", "a", "==", "a", "]"}, "true"},
        {{"[", "a", "==", "a"}, "true"},
        {{"[", "a", "==", "]", "]"}, "false"},
        {{"[", "]"}, "false"},
        {{"[", "a", "==", "a", "]", "]"}, "false"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // The words, joined with spaces, label a failing expectation.
        for (const auto& w : c.words) shown += w + " ";
        EXPECT_EQ(engine.Vxs().CallFunction(c.words), c.result) << shown;
    }
}

TEST_F(ConditionCommands, DriveControlStatements) {
    // The loop runs while "test" yields "true": i becomes 1, 2 and 3 and is shown after each inc,
    // then "3 -lt 3" gives "false" and the loop stops.
    EXPECT_EQ(Run("$(set i 0;while $(test ${i} -lt 3) $(inc i)${i})"), "123");
    EXPECT_EQ(Run("$(if $([ a == b ]) yes no)"), "no");
}
