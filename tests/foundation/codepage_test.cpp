// Conversions through the system's code pages (932 Japanese, 949 Korean, 437 US, 0 the ANSI one).
#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/textcodes.h"
#include "foundation/unicodetext.h"
#include "tests/foundation/japanesesamples.h"

namespace {

using japanese_samples::kFullWidth;
using japanese_samples::kHalfWidth;

TEST(CodePage, JapaneseSamplesBetweenShiftJisAndUtf8)
{
    for (const auto& s : kFullWidth) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(CodePageToUtf8(s.sjis, 932), s.utf8);
        EXPECT_EQ(Utf8ToCodePage(s.utf8, 932), s.sjis);
        EXPECT_EQ(DecodeCharset(s.utf8, "UTF-8", 932), s.sjis);
        EXPECT_EQ(Utf16ToCodePage(CodePageToUtf16(s.sjis, 932), 932), s.sjis);
        // The other codes through UTF-8: EUC and JIS reach it by way of Shift_JIS.
        EXPECT_EQ(CodePageToUtf8(EucToSjis(s.euc), 932), s.utf8);
        EXPECT_EQ(SjisToJis(Utf8ToCodePage(s.utf8, 932)), s.jis);
    }
    for (const auto& s : kHalfWidth) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(CodePageToUtf8(s.sjis, 932), s.utf8);
        EXPECT_EQ(Utf8ToCodePage(s.utf8, 932), s.sjis);
        EXPECT_EQ(CodePageToUtf8(EucToSjis(s.euc), 932), s.utf8);
    }
}

TEST(CodePage, OtherCodePagesAndTheSystemDefault)
{
    const std::string hangul = "\xea\xb0\x80";  // U+AC00
    const std::string e_acute = "\xc3\xa9";
    EXPECT_EQ(Utf8ToCodePage(hangul, 949), "\xb0\xa1");
    EXPECT_EQ(CodePageToUtf8("\xb0\xa1", 949), hangul);
    EXPECT_EQ(Utf8ToCodePage(e_acute, 437), "\x82");
    EXPECT_EQ(CodePageToUtf8("\x82", 437), e_acute);
    EXPECT_EQ(Utf8ToCodePage(hangul, 932), "?");  // outside the code page: its default character
    const std::string hiragana = kFullWidth[0].utf8;
    EXPECT_EQ(Utf8ToCodePage(hiragana, 0), Utf8ToCodePage(hiragana, GetACP()));
    // The buffer form: a byte-order mark first, little-endian units.
    const unsigned char buffer[] = {0xFF, 0xFE, 0x42, 0x30, 0x5C, 0x00, 0xBD, 0x30};
    EXPECT_EQ(Utf16ToCodePage(buffer, sizeof buffer, 932), "\x82\xa0\\\x83\\");
}

// Characters outside the code page travel as escapes in the host's text; mixed with the code
// page's own characters they come out whole.
TEST(CodePage, EscapesBesideCodePageText)
{
    const std::string answer = "\xe3\x81\x82\xea\xb0\x80";  // "あ" and a Hangul syllable
    const std::string escaped = Utf8ToEscapedText(answer);
    EXPECT_EQ(escaped, "\\_u[0x3042]\\_u[0xAC00]");
    EXPECT_EQ(EscapedTextToUtf8(escaped, 932), answer);
    EXPECT_EQ(EscapedTextToUtf8("\x82\xa0\\_u[0xAC00]", 932), answer);
    EXPECT_EQ(EscapedTextToUtf16("\x82\xa0\\_u[0xAC00]", 932), u"\u3042\uac00");
    // A trail byte 0x5C belongs to its character and starts no escape.
    EXPECT_EQ(EscapedTextToUtf8("\x83\\_u[0x3042]", 932), "\xe3\x82\xbd_u[0x3042]");
    EXPECT_EQ(EscapedTextToUtf8("\x83\\\\_u[0x3042]", 932), "\xe3\x82\xbd\xe3\x81\x82");
}

}  // namespace
