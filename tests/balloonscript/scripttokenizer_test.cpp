#include "balloonscript/scripttokenizer.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Tokens(const std::string& script)
{
    std::vector<std::string> out;
    size_t p = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        const std::string t = ReadScriptToken(script, p);
        if (t == "\\e" && p >= script.size())
            break;
        out.push_back(t);
    }
    return out;
}

using V = std::vector<std::string>;

TEST(ScriptTokenizer, Tokens)
{
    struct Case { std::string script; V tokens; };
    const Case cases[] = {
        {"ab", {"a", "b"}},
        {"\\0\\s[1]", {"\\0", "\\s", "[", "1", "]"}},
        {"\\_q\\__t", {"\\_q", "\\__t"}},
        {"\x82\xa0\x83\x5c", {"\x82\xa0", "\x83\x5c"}},   // 0x5C as a trail byte is no backslash
        {"\\\x82\xa0", {"\x82\xa0"}},                     // a backslash before a double-byte character is dropped
        {"\\\\\\%\\ ", {"\\\\", "\\%", "\\ "}},
        {"a\\", {"a", "\\"}},                            // a lone backslash at the end
        {"\\_", {"\\_"}},                               // a cut tag never reads past the end
        {"\\__", {"\\__"}},
        {"\x82", {"\x82"}},                             // a lone lead byte at the end
        {"\\e", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.script), c.tokens) << c.script;
    size_t p = 5;
    EXPECT_EQ(ReadScriptToken("ab", p), "\\e");
}

TEST(ScriptTokenizer, BracketArgument)
{
    struct Case { std::string script; std::string argument; size_t end; };
    const Case cases[] = {
        {"[abc]x", "abc", 5},
        {"x[abc]", "", 0},                                  // no "[": nothing consumed
        {"[a\\]b]", "a]b", 6},
        {"[a\\\\]", "a\\", 5},
        {"[a\\nb]", "a\\nb", 6},
        {"[\x83\x5d]", "\x83\x5d", 4},                     // a trail byte 0x5D is no "]"
        {"[x\\_u[0x00e9]y]", "x\\_u[0x00e9]y", 15},       // the escape is taken whole
        {"[half", "", 5},                                   // no "]": empty, position at the end
        {"[x\\_u[0x", "", 8},                               // a cut escape never reads past the end
        // The short form without "0x" ends at its own "]": the caption's "]" and the text after it
        // stay outside.
        {"[\\_u[3042]]xyz", "\\_u[3042]", 11},
        {"[\\_u[e9]a]b", "\\_u[e9]a", 10},
        {"[\\_u[zz]]", "\\_u[zz", 8},  // no digits: the escape is its first four bytes
        {"[\\_ux]", "\\_ux", 6},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        size_t p = 0;
        EXPECT_EQ(ReadBracketArgument(c.script, p), c.argument) << c.script;
        EXPECT_EQ(p, c.end) << c.script;
    }
}

TEST(ScriptTokenizer, CharArgumentAndNumbers)
{
    size_t p = 0;
    EXPECT_EQ(ReadCharArgument("5x", p), "5");
    EXPECT_EQ(p, 1u);
    p = 0;
    EXPECT_EQ(ReadCharArgument("\\n", p), "");
    EXPECT_EQ(p, 0u);
    p = 0;
    EXPECT_EQ(ReadCharArgument("\x82\xa0", p), "");
    EXPECT_EQ(p, 0u);
    p = 2;
    EXPECT_EQ(ReadCharArgument("ab", p), "");

    EXPECT_EQ(ArgumentNumber("12", 0), 12);
    EXPECT_EQ(ArgumentNumber("-1", 0), -1);
    EXPECT_EQ(ArgumentNumber("", -1), -1);
    EXPECT_EQ(ArgumentNumber("1a", 7), 7);
    EXPECT_EQ(ArgumentNumber("99999999999", 3), 3);
    EXPECT_EQ(ArgumentNumber("-2147483648", 0), -2147483647 - 1);
}

}  // namespace
