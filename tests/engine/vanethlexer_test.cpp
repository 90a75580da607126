/*
 * Tests TVanethLexer by running its token, identifier-list, phrase and quote readers over short
 * inputs and checking the kinds, texts and positions they leave. Lex calls ReadToken again and
 * again and records each kind and text, so every expected table ends with the End token that no
 * longer moves the position. The cases cover marks, runs of blanks, backslash escapes inside
 * quotes, the two dollar openers and their cut-off forms, and double-byte characters whose trail
 * byte equals a delimiter.
 */
#include "engine/vanethlexer.h"

#include <gtest/gtest.h>

namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// Stops after the first call that leaves position unchanged, and that last token is kept as well.
// The limit of 100 calls bounds the loop whatever the lexer does.
Tokens Lex(const std::string& text) {
    TVanethLexer lexer(text);
    Tokens out;
    for (int guard = 0; guard < 100; ++guard) {
        size_t before = lexer.position;
        TVanethLexer::TToken t = lexer.ReadToken();
        out.emplace_back(t.kind, t.text);
        if (lexer.position == before) break;
    }
    return out;
}

}  // namespace

TEST(VanethLexer, TokenTable) {
    // Short names for the token kinds, so that each row of the table fits on one line.
    const int E = TVanethLexer::End, T = TVanethLexer::Text, EC = TVanethLexer::EntryCallOpener,
              SO = TVanethLexer::ScriptOpener, M = TVanethLexer::Mark, B = TVanethLexer::Blanks;
    const struct { std::string text; Tokens tokens; } cases[] = {
        {"ab:cd", {{T, "ab"}, {M, ":"}, {T, "cd"}, {E, ""}}},
        {"a  b", {{T, "a"}, {B, "  "}, {T, "b"}, {E, ""}}},
        {"\"x\\\"y\"", {{T, "x\"y"}, {E, ""}}},
        {"\"a\\\\\"", {{T, "a\\\\"}, {E, ""}}},
        {"${x}", {{EC, "${"}, {T, "x}"}, {E, ""}}},
        {"$(a)", {{SO, "$("}, {T, "a"}, {M, ")"}, {E, ""}}},
        {"$", {{E, "$"}, {E, ""}}},
        {"${", {{E, "${"}, {E, ""}}},
        {"$(", {{E, "$("}, {E, ""}}},
        {"\"open", {{T, "open"}, {E, ""}}},
        // a trail byte equal to "]", "|", "\" or "@" stays inside its character
        {"\x83\x5d\x83\x7c\x95\x5c\x81\x40", {{T, "\x83\x5d\x83\x7c\x95\x5c\x81\x40"}, {E, ""}}},
        // a lone lead byte at the end is dropped from the plain word
        {"ab\x82", {{T, "ab"}, {E, ""}}},
        {"\t;", {{B, "\t"}, {M, ";"}, {E, ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Lex(c.text), c.tokens) << c.text;
}

// A "$" followed by neither "{" nor "(" comes back as End with one more byte. The position moves
// past both bytes, to 2 here, so the next read starts after them.
TEST(VanethLexer, MalformedDollarKeepsItsRawBytes) {
    TVanethLexer lexer("$ab");
    TVanethLexer::TToken t = lexer.ReadToken();
    EXPECT_EQ(t.kind, TVanethLexer::End);
    EXPECT_EQ(t.text, "$a");
    EXPECT_EQ(lexer.position, 2u);
    // After a lone "$" only the lead byte joins; the next token starts at the trail byte.
    TVanethLexer dbcs("$\x82\xa0x");
    t = dbcs.ReadToken();
    EXPECT_EQ(t.text, "$\x82");
    EXPECT_EQ(dbcs.position, 2u);
}

// Each case gives the names collected with ',' as the separator and the index returned. "a, b c
// :x" returns 7, the ':', so blanks also split names. "-a" gives nothing and 0, yet "a-b" keeps
// its dash. The 5 for ",,a,," shows that trailing separators are consumed.
TEST(VanethLexer, IdentifierLists) {
    const struct { std::string text; std::vector<std::string> names; size_t end; } cases[] = {
        {"a, b c :x", {"a", "b", "c"}, 7},
        {"-a", {}, 0},
        {"a-b", {"a-b"}, 3},
        {",,a,,", {"a"}, 5},
        {"x.y_z@1\x82\xa0 :", {"x.y_z@1\x82\xa0"}, 10},
        {"a\x82", {"a"}, 1},
    };
    for (const auto& c : cases) {
        TVanethLexer lexer(c.text);
        std::vector<std::string> names;
        EXPECT_EQ(lexer.ReadIdentifierList(names, ','), c.end) << c.text;
        EXPECT_EQ(names, c.names) << c.text;
    }
}

// ReadPhrase drops the blanks on both sides of "big cat" and stops on the ','. A quoted part is
// unquoted, while ';' outside the quotes stays as text. It stops before "${", at position 2.
TEST(VanethLexer, Phrases) {
    TVanethLexer lexer("  big cat , x");
    EXPECT_EQ(lexer.ReadPhrase(",&]"), "big cat");
    EXPECT_EQ(lexer.text[lexer.position], ',');

    TVanethLexer quoted(" \"a,b\" ;c]");
    EXPECT_EQ(quoted.ReadPhrase(",&]"), "a,b ;c");
    EXPECT_EQ(quoted.text[quoted.position], ']');

    TVanethLexer opener("ab${x}");
    EXPECT_EQ(opener.ReadPhrase(",&]"), "ab");
    EXPECT_EQ(opener.position, 2u);
}

// ScanQuoted returns the text length, 4 and 2, when a backslash or a lead byte is the last byte.
// Unquote resolves \" but keeps \n as two characters.
TEST(VanethLexer, ScansNeverPassTheEnd) {
    TVanethLexer lexer("\"ab\\");
    EXPECT_EQ(lexer.ScanQuoted('"'), 4u);
    TVanethLexer lead("\"\x82");
    EXPECT_EQ(lead.ScanQuoted('"'), 2u);
    EXPECT_EQ(Unquote("\"a\\\"b\\n\""), "a\"b\\n");
    EXPECT_EQ(Unquote(""), "");
    // The trail byte 0x5C after an escaping backslash does not escape again.
    EXPECT_EQ(Unquote("\"\\\x95\x5c\"x"), "\\\x95\x5c");
}
