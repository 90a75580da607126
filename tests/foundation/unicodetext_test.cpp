#include "foundation/unicodetext.h"

#include <gtest/gtest.h>

#include "tests/foundation/japanesesamples.h"

namespace {

using japanese_samples::kFullWidth;
using japanese_samples::kHalfWidth;

// Code pages are the system's; these tests use ASCII and escapes only where a code page is
// involved, so they hold in the native build (Latin-1) and on Windows alike.

TEST(UnicodeText, Utf8Decoding)
{
    struct Case { const char* name; std::string in; std::u16string out; };
    const Case cases[] = {
        {"two bytes", "\xc3\xa9", u"\u00e9"},
        {"yen sign form of backslash", "\xc2\xa5", u"\\"},
        {"three bytes", "\xe3\x81\x82", u"\u3042"},
        {"overline form of tilde", "\xe2\x80\xbe", u"~"},
        {"four-byte form dropped", "\xf0\x9f\x98\x80" "A", u"A"},
        {"byte-order mark kept as a unit", "\xef\xbb\xbf" "a", u"\ufeff" "a"},
        {"cut short at the end", "a\xe3\x81", u"a"},
        {"lead at the end", "a\xc3", u"a"},
        {"surrogates one by one", "\xed\xa0\xbd\xed\xb8\x80", u"\xd83d\xde00"},
        // A bad byte is dropped alone: the ASCII byte after it stays.
        {"stray continuation byte", "\x80" "A", u"A"},
        {"stray byte before a tag", "\xff\\n", u"\\n"},
        {"lead without its continuation", "\xc3" "A\xe3\x81" "B", u"AB"},
        {"overlong forms", "\xc0\xaf\xc1\xbf\xe0\x80\xaf" "x", u"x"},
        {"empty", "", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16NoBom(c.in), c.out) << c.name;
}

TEST(UnicodeText, Utf16ToUtf8)
{
    EXPECT_EQ(Utf16ToUtf8(u"a\u00e9\u3042"), "a\xc3\xa9\xe3\x81\x82");
    EXPECT_EQ(Utf16ToUtf8(u"\u007f\u0080\u07ff\u0800\uffff"), "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf");
    EXPECT_EQ(Utf16ToUtf8(u"\ufeff" "a"), "a");       // byte-order mark skipped
    EXPECT_EQ(Utf16ToUtf8(u"\ufffe" "a"), "a");
    EXPECT_EQ(Utf16ToUtf8(u"a\ufeff"), "a\xef\xbb\xbf");  // only at the start
    EXPECT_EQ(Utf16ToUtf8(u"\xd83d\xde00"), "\xed\xa0\xbd\xed\xb8\x80");
    EXPECT_EQ(Utf16ToUtf8(u""), "");
    // The buffer form: little-endian units, a last odd byte ignored.
    const unsigned char buffer[] = {0xFF, 0xFE, 0x42, 0x30, 0x61, 0x00, 0x7A};
    EXPECT_EQ(Utf16ToUtf8(buffer, sizeof buffer), "\xe3\x81\x82" "a");
    EXPECT_EQ(Utf16ToUtf8(buffer, 1), "");
    EXPECT_EQ(Utf16ToUtf8(nullptr, 0), "");
    EXPECT_EQ(Utf16ToUtf8(nullptr, 8), "");
}

TEST(UnicodeText, SamplesRoundTripThroughUtf16)
{
    for (const auto& s : kFullWidth)
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16NoBom(s.utf8)), s.utf8) << s.name;
    for (const auto& s : kHalfWidth)
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16NoBom(s.utf8)), s.utf8) << s.name;
}

TEST(UnicodeText, Utf8ToEscapedText)
{
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"a\xe3\x81\x82", "a\\_u[0x3042]"},
        {"\xc2\xa5x", "\\x"},
        {"\xe2\x80\xbe", "~"},
        {"caf\xc3\xa9", "caf\\_u[0x00E9]"},
        {"\xea\xb0\x80", "\\_u[0xAC00]"},  // a Hangul syllable: outside code page 932
        {"\xf0\x9f\x98\x80!", "!"},
        {"\xe3\x81", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToEscapedText(c.in), c.out) << c.in;
    EXPECT_EQ(CharacterEscape(0x3042), "\\_u[0x3042]");
    EXPECT_EQ(CharacterEscape(0x00AB), "\\_u[0x00AB]");
}

TEST(UnicodeText, EscapedTextToUtf8)
{
    EXPECT_EQ(EscapedTextToUtf8("ab\\_u[0x3042]c", 932), "ab\xe3\x81\x82" "c");
    EXPECT_EQ(EscapedTextToUtf8("\\_u[0x00e9]", 932), "\xc3\xa9");  // the entities write lower case
    EXPECT_EQ(EscapedTextToUtf8("x\\_u[0x3042]", 932), "x\xe3\x81\x82");  // the last bytes too
    // Anything but a whole escape stays text, and nothing past the end is read.
    for (const char* text : {"\\_u", "a\\_u[0x30", "\\_u[0x304]", "\\_u[0x304", "\\_u[0xZZZZ]", "\\_u[3042]",
                             "\\_u(0x3042)", "\\_u[0X3042]", "\\_u[0x3042)", "\\", "\\_", "\\_u[0x 042]"})
        EXPECT_EQ(EscapedTextToUtf8(text, 932), text) << text;
    EXPECT_EQ(EscapedTextToUtf8("\\_u[0x\\_u[0x3042]", 932), "\\_u[0x\xe3\x81\x82");
    // A pair of escaped surrogates comes out in the form the UTF-8 reader takes back.
    const std::string pair = EscapedTextToUtf8("\\_u[0xD83D]\\_u[0xDE00]", 932);
    EXPECT_EQ(Utf8ToUtf16NoBom(pair), u"\xd83d\xde00");

    char16_t unit = 0;
    EXPECT_TRUE(ReadCharacterEscape("ab\\_u[0x30a2]", 2, &unit));
    EXPECT_EQ(unit, 0x30A2);
    EXPECT_FALSE(ReadCharacterEscape("ab\\_u[0x30a2", 2, &unit));
    EXPECT_FALSE(ReadCharacterEscape("ab", 5, &unit));
}

TEST(UnicodeText, EscapeRoundTrip)
{
    // Escaped text is ASCII, so it reads back the same in any code page.
    for (const auto& s : kFullWidth)
        EXPECT_EQ(EscapedTextToUtf8(Utf8ToEscapedText(s.utf8), 932), s.utf8) << s.name;
    for (const auto& s : kHalfWidth)
        EXPECT_EQ(EscapedTextToUtf8(Utf8ToEscapedText(s.utf8), 0), s.utf8) << s.name;
    const std::string hangul_and_latin = "\xea\xb0\x80\xeb\x82\x98 \xc3\xa9t\xc3\xa9";
    EXPECT_EQ(EscapedTextToUtf8(Utf8ToEscapedText(hangul_and_latin), 932), hangul_and_latin);
}

TEST(UnicodeText, CodePageSidePassesAsciiAndDropsTheByteOrderMark)
{
    EXPECT_EQ(Utf8ToCodePage("\xef\xbb\xbf" "abc\r\n", 932), "abc\r\n");
    EXPECT_EQ(Utf8ToCodePage("", 932), "");
    const unsigned char buffer[] = {0xFE, 0xFF, 'o', 0, 'k', 0};
    EXPECT_EQ(Utf16ToCodePage(buffer, sizeof buffer, 437), "ok");
    EXPECT_EQ(Utf16ToCodePage(nullptr, 0, 437), "");
    EXPECT_EQ(CodePageToUtf8("plain", 949), "plain");
}

}  // namespace
