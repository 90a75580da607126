/*
 * Covers the expr command, which evaluates a statement's words as an expression, and the
 * arithmetic helpers behind it. Expr prepends the command name, so each table row lists only
 * tokens. The cases fix precedence and left associativity, number versus text comparison, the |
 * and & operators, the length, substr, index, find and quote keywords, 32-bit wrap and truncating
 * division. Errors of every kind tried yield the empty text. Helper tests check which texts count
 * as integers, which error is thrown first, and the round trip between multibyte text and 16-bit
 * codes.
 */
#include "script/exprcommand.h"
#include "script/numbertextarithmetic.h"
#include "tests/script/vxsfixture.h"

namespace {

// "expr" with the words of a statement; "" in the table stays an empty token.
std::string Expr(TVanethEngine& engine, std::vector<std::string> tokens) {
    tokens.insert(tokens.begin(), "expr");
    return engine.Vxs().CallFunction(tokens);
}

}  // namespace

using ExprCommand = VxsTest;

TEST_F(ExprCommand, ValuesAndPrecedence) {
    // Two-byte characters, each counted as one by length, substr and index.
    const std::string a = "\x82\xa0", i = "\x82\xa2", u = "\x82\xa4", e = "\x82\xa6", o = "\x82\xa8";
    const std::string katakanaA = "\x83\x41";
    // True is "1" and false is "". Two numeric operands compare as numbers, so "10" < "9" is false
    // here. "|" returns its left operand unless it is false ("0", "" or "false"), and "&" needs
    // both sides true. substr and index count from 1: "abc" 3 5 gives "c", and position 0 gives
    // "". index gives the first position holding any character of the second text, so "cb" finds
    // "b" at 2. A lone "-" or "" counts as the integer 0, so "- - 1" is 0 - 1 = -1. 65536 * 65536
    // = 2^32 wraps to 0, and division truncates toward zero.
    const struct { std::vector<std::string> tokens; std::string result; } cases[] = {
        {{"1", "+", "2", "*", "3"}, "7"},
        {{"(", "1", "+", "2", ")", "*", "3"}, "9"},
        {{"10", "-", "4", "-", "3"}, "3"},
        {{"8", "/", "4", "/", "2"}, "1"},
        {{"7", "%", "4", "*", "2"}, "6"},
        {{"1", "<", "2"}, "1"},
        {{"2", "<", "1"}, ""},
        {{"10", "<", "9"}, ""},
        {{"abc", "<", "abd"}, "1"},
        {{"abc", "<", "abcd"}, "1"},  // a text orders before a longer one it begins
        {{"abcd", "<", "abc"}, ""},
        {{"abcd", ">", "abc"}, "1"},
        {{"abc", "=", "abc"}, "1"},
        {{"abc", "==", "abc"}, "1"},
        {{"abc", "!=", "abc"}, ""},
        {{"b", ">=", "a"}, "1"},
        {{"b", ">", "b"}, ""},
        {{"a", "<=", "a"}, "1"},
        {{"1", "<", "2", "<", "3"}, "1"},
        {{katakanaA, "<", a}, "1"},  // trail bytes 0x41 and 0xA0 decide first
        {{"", "=", ""}, "1"},
        {{"a", "|", "b"}, "a"},
        {{"0", "|", "b"}, "b"},
        {{"false", "|", ""}, ""},
        {{"a", "&", "b"}, "a"},
        {{"0", "&", "1"}, ""},
        {{"length", a + i + u}, "3"},
        {{"length", "length", "abc"}, "1"},
        {{"substr", a + i + u + e + o, "2", "3"}, i + u + e},
        {{"substr", "abc", "4", "1"}, ""},
        {{"substr", "abc", "3", "5"}, "c"},
        {{"substr", "abc", "0", "1"}, ""},
        {{"substr", "abc", "x", "1"}, ""},
        {{"substr", "abc", "1", "0"}, ""},
        {{"index", "abcabc", "cb"}, "2"},
        {{"index", "abc", "x"}, ""},
        {{"index", "abc", ""}, ""},
        {{"index", a + i, i}, "2"},
        {{"find", "abcdef", "cd"}, "cd"},
        {{"find", "abc", "x"}, ""},
        {{"find", "abc", ""}, ""},
        {{"quote", "+"}, "+"},
        {{"quote", "("}, "("},
        {{"-", "-", "1"}, "-1"},
        {{"", "+", "5"}, "5"},
        {{"2147483647", "+", "1"}, "-2147483648"},
        {{"-2147483648", "-", "1"}, "2147483647"},
        {{"65536", "*", "65536"}, "0"},
        {{"-2147483648", "/", "-1"}, "-2147483648"},
        {{"-2147483648", "%", "-1"}, "0"},
        {{"7", "/", "-2"}, "-3"},
        {{"-7", "%", "2"}, "-1"},
        {{"7", "%", "-2"}, "1"},
        {{"x"}, "x"},
        {{"+"}, "+"},
    };
    // Tokens are bracketed so empty ones stay visible in a failure message.
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& t : c.tokens) shown += "[" + t + "]";
        EXPECT_EQ(Expr(engine, c.tokens), c.result) << shown;
    }
}

TEST_F(ExprCommand, ErrorsGiveTheEmptyText) {
    // These cover division by zero, arithmetic on text, unbalanced or empty parentheses, missing
    // operands, bare "quote", and two values with no operator. "1.5" and "+1" are not integers. "1
    // | 1 / 0" fails even though "|" would pick its left side, since the right side is still
    // evaluated.
    const std::vector<std::vector<std::string>> cases = {
        {"1", "/", "0"}, {"x", "+", "1"}, {"(", "1"}, {")"}, {"quote"}, {"1", "2"},
        {"1", "|", "1", "/", "0"}, {"a", "/", "0"}, {"5", "/", ""}, {"(", ")"}, {"1", "+"},
        {"1.5", "*", "2"}, {"+1", "+", "1"},
    };
    for (const auto& tokens : cases) EXPECT_EQ(Expr(engine, tokens), "") << tokens[0];
    EXPECT_EQ(Call({"expr"}), "");
}

TEST_F(ExprCommand, DeepNestingIsASyntaxError) {
    std::vector<std::string> tokens;
    // 100000 nested parentheses, and 100000 chained "length" keywords, both exceed the nesting
    // limit.
    for (int k = 0; k < 100000; ++k) tokens.push_back("(");
    tokens.push_back("1");
    for (int k = 0; k < 100000; ++k) tokens.push_back(")");
    EXPECT_EQ(Expr(engine, tokens), "");
    std::vector<std::string> lengths(100000, "length");
    lengths.push_back("abc");
    EXPECT_EQ(Expr(engine, lengths), "");
    // Nesting within the limit still works, and the next call starts afresh.
    EXPECT_EQ(Expr(engine, {"(", "(", "(", "2", ")", ")", ")", "*", "3"}), "6");
}

TEST_F(ExprCommand, InsideScripts) {
    EXPECT_EQ(Run("$(expr 1 + 2 \"*\" 3)"), "7");
    EXPECT_EQ(Run("$(expr \"(\" 1 + 2 \")\" * 3)"), "9");
    EXPECT_EQ(Run("$(set n 4;expr ${n} % 3)"), "1");
}

TEST(NumberTextArithmetic, IntegerTexts) {
    // "" and "-" count as integers; a leading "+" or space, a decimal point or any stray character
    // does not.
    for (const char* yes : {"", "-", "-0", "007", "123"}) EXPECT_TRUE(IsInteger(yes)) << yes;
    for (const char* no : {"1a", "a1", "1-", "--1", "1.5", "+1", " 1"}) EXPECT_FALSE(IsInteger(no)) << no;
}

TEST(NumberTextArithmetic, ErrorsInTheirOrder) {
    // ExprDiv checks that both operands are numeric before it checks the divisor. ExprMod with an
    // empty divisor reads it as integer 0 and reports division by zero.
    try {
        ExprDiv("a", "0");
        FAIL();
    } catch (const TVxsExprError& e) {
        EXPECT_EQ(e.text, "non-numeric argument");
    }
    try {
        ExprMod("5", "");
        FAIL();
    } catch (const TVxsExprError& e) {
        EXPECT_EQ(e.text, "division by zero");
    }
}

TEST(NumberTextArithmetic, CharacterCodes) {
    // A lead and trail byte combine as lead * 256 + trail, while a lone lead byte at the end stays
    // a single unit. The round trip keeps NUL and a backslash trail byte intact.
    EXPECT_EQ(MultibyteToWide("a\x82\xa0"), (std::u16string{0x61, 0x82A0}));
    EXPECT_EQ(MultibyteToWide("a\x82"), (std::u16string{0x61, 0x82}));
    for (std::string text : {std::string("a\x82\xa0"), std::string("a\x82"), std::string("x\0y", 3),
                             std::string("\x95\x5c\\")})
        EXPECT_EQ(WideToMultibyte(MultibyteToWide(text)), text);
}
