#include "foundation/textcodes.h"

#include <gtest/gtest.h>

#include "tests/foundation/japanesesamples.h"

namespace {

using japanese_samples::kFullWidth;
using japanese_samples::kHalfWidth;

TEST(TextCodes, DetectTextCode)
{
    struct Case { std::string text; int code; };
    const Case cases[] = {
        {"", TextCodeNone},
        {"plain ASCII text\r\n", TextCodeNone},
        {"mail \x1b$B$3$s\x1b(B end", TextCodeJis},
        {"\x1b$@$3$s", TextCodeOldJis},
        {"\x1b(B only", TextCodeNone},
        {"\x82\xa0 ", TextCodeSjis},                         // "あ" in Shift_JIS
        {"\xa4\xb3\xa4\xf3", TextCodeEuc},                   // "こん" in EUC: a trail byte above 0xEF
        {"\xf2\xd3 ", TextCodeEuc},                          // an EUC lead byte above 0xEF
        {"\xa5\xbd\xa5\xd5", TextCodeEucOrSjis},             // EUC katakana read as half-width kana pairs
        {"\xb1\xb2\xb3\xb4", TextCodeEucOrSjis},             // half-width kana alone
        {"\xb1" "A ", TextCodeSjis},                         // half-width kana then ASCII
        {"\x8e\xb6\x8e\xde", TextCodeEucOrSjis},
        {"\x8e\x40 ", TextCodeSjis},
        {"\xe0\x40 ", TextCodeSjis},
        {"\xe0\xfd ", TextCodeEuc},
        {"\xb1\xe0\xa1\x85 ", TextCodeSjis},                 // undecided until a byte 0x81-0x9C
        {"\xb1\xe0\xa1\xfd ", TextCodeEuc},                  // ... or 0xFD-0xFE
        {"ab\x03" "cd", TextCodeBinary},
        {std::string("\x82\xa0") + std::string(600, 'a') + "\x03" + "b", TextCodeSjis},  // decided before
        {std::string(600, 'a') + "\xff" + "b", TextCodeBinary},
        {std::string(600, 'a') + "\x03" + "b", TextCodeBinary},
        {"abc\x03", TextCodeNone},                           // the last byte is never examined
        {"abc\x82", TextCodeNone},
        {"\x1b", TextCodeNone},
        {"\x1b$", TextCodeNone},
        {"\xa4\xe0", TextCodeEucOrSjis},                     // the look-ahead stops at the end
        {"\xe3\x81\x82\xe3\x81\x84", TextCodeSjis},          // UTF-8 is taken for Shift_JIS
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectTextCode(c.text), c.code) << testing::PrintToString(c.text);
}

TEST(TextCodes, PairTransforms)
{
    EXPECT_EQ(JisPairToSjis(0x24, 0x22), (BytePair{0x82, 0xA0}));  // あ
    EXPECT_EQ(JisPairToSjis(0x25, 0x3D), (BytePair{0x83, 0x5C}));  // ソ: trail byte 0x5C
    EXPECT_EQ(JisPairToSjis(0x31, 0x5F), (BytePair{0x89, 0x7E}));  // 円: trail byte 0x7E
    EXPECT_EQ(JisPairToSjis(0x74, 0x26), (BytePair{0xEA, 0xA4}));  // the last kanji of level 2
    EXPECT_EQ(SjisPairToJis(0x82, 0xA0), (BytePair{0x24, 0x22}));
    EXPECT_EQ(SjisPairToJis(0x83, 0x5C), (BytePair{0x25, 0x3D}));
    // Every JIS X 0208 position goes to a Shift_JIS pair and back.
    for (int row = 0x21; row <= 0x7E; ++row)
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            const BytePair s = JisPairToSjis(static_cast<uint8_t>(row), static_cast<uint8_t>(cell));
            ASSERT_TRUE((s.first >= 0x81 && s.first <= 0x9F) || (s.first >= 0xE0 && s.first <= 0xEF)) << row;
            ASSERT_TRUE(s.second >= 0x40 && s.second <= 0xFC && s.second != 0x7F) << row << "," << cell;
            ASSERT_EQ(SjisPairToJis(s.first, s.second), (BytePair{static_cast<uint8_t>(row), static_cast<uint8_t>(cell)}));
        }
}

TEST(TextCodes, FullWidthSamplesThroughEveryCodeAndBack)
{
    for (const auto& s : kFullWidth) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(SjisToEuc(s.sjis), s.euc);
        EXPECT_EQ(SjisToJis(s.sjis), s.jis);
        EXPECT_EQ(EucToSjis(s.euc), s.sjis);
        EXPECT_EQ(EucToJis(s.euc), s.jis);
        EXPECT_EQ(JisToSjis(s.jis), s.sjis);
        EXPECT_EQ(JisToEuc(s.jis), s.euc);
        EXPECT_EQ(DecodeCharset(s.jis, "ISO-2022-JP", 932), s.sjis);
        EXPECT_EQ(DecodeCharset(s.euc, "EUC-JP", 932), s.sjis);
        EXPECT_EQ(DecodeCharset(s.sjis, "Shift_JIS", 932), s.sjis);
        // Whatever the code the detection settles on, a conversion to Shift_JIS gives either the
        // text itself (undecided) or the right text.
        const std::string from_euc = ConvertTextCode(s.euc, TextCodeSjis);
        EXPECT_TRUE(from_euc == s.sjis || from_euc == s.euc);
        EXPECT_EQ(ConvertTextCode(s.jis, TextCodeSjis), s.sjis);
        EXPECT_EQ(ConvertTextCode(s.jis, TextCodeEuc), s.euc);
        EXPECT_EQ(ConvertTextCode(s.sjis, TextCodeJis), s.jis);
        EXPECT_EQ(ConvertTextCode(s.sjis, TextCodeEuc), s.euc);
        EXPECT_EQ(ConvertTextCode(s.sjis, TextCodeSjis), s.sjis);
    }
}

TEST(TextCodes, HalfWidthKana)
{
    for (const auto& s : kHalfWidth) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(SjisToEuc(s.sjis), s.euc);
        EXPECT_EQ(EucToSjis(s.euc), s.sjis);
        // JIS has no half-width kana: they become full width, sound marks merged.
        EXPECT_EQ(SjisToJis(s.sjis), s.jis);
        EXPECT_EQ(EucToJis(s.euc), s.jis);
        EXPECT_EQ(JisToSjis(s.jis), s.full_width_sjis);
    }
    // Every half-width kana alone (no byte before the marks merges with them).
    std::string all;
    for (int c = 0xA1; c <= 0xDF; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(SjisToJis(all),
              "\x1b$B!#!V!W!\"!&%r%!%#%%%'%)%c%e%g%C!<%\"%$%&%(%*%+%-%/%1%3%5%7%9%;%=%?%A%D%F%H%J%K%L%M%N%O%R%U%X%[%^"
              "%_%`%a%b%d%f%h%i%j%k%l%m%o%s!+!,");
    EXPECT_EQ(SjisToJis("\xb6\xde"), "\x1b$B%,");   // ka + voiced mark = ga (row 0x25, cell 0x2C)
    EXPECT_EQ(SjisToJis("\xb0"), "\x1b$B!<");       // prolonged sound mark (0x21, 0x3C)
    EXPECT_EQ(SjisToJis("\xca\xdf\xca\xde"), "\x1b$B%Q%P");
    EXPECT_EQ(SjisToJis("\xb1\xde"), "\x1b$B%\"!+");  // a kana without voiced form keeps the mark apart
    EXPECT_EQ(SjisToJis("\xb6\xdf"), "\x1b$B%+!,");
    EXPECT_EQ(EucToJis("\x8e\xb6\xde"), "\x1b$B%+");  // in EUC the mark needs its own 0x8E
}

TEST(TextCodes, JisModeSwitches)
{
    // Two-byte mode is left before a line break and before ASCII, and not closed at the end.
    EXPECT_EQ(SjisToJis("\x82\xa0\r\n\x82\xa2"), "\x1b$B$\"\x1b(J\r\n\x1b$B$$");
    EXPECT_EQ(SjisToJis("a\x82\xa0"), "a\x1b$B$\"");
    EXPECT_EQ(EucToJis("\xa4\xa2" "b"), "\x1b$B$\"\x1b(Jb");
    // Readers take any escape: "$" turns two-byte mode on, "(" off, anything else leaves it.
    EXPECT_EQ(JisToSjis("\x1b$@$\"\x1b(Ba\x1b$B$\"\x1b(Ib"), "\x82\xa0" "a\x82\xa0" "b");
    EXPECT_EQ(JisToSjis("\x1b$B$\"\x1b)X$\""), "\x82\xa0\x82\xa0");
}

// Text from other programs: whatever arrives, the walks stay inside it and drop what is cut short
// or cannot be read; nothing before or after the bad bytes is lost.
TEST(TextCodes, TruncatedAndMalformedInput)
{
    using Convert = std::string (*)(const std::string&);
    struct Case { Convert convert; const char* name; std::string in, out; };
    const Case cases[] = {
        {SjisToJis, "sjis->jis lead at end", "a\x82", "a"},
        {SjisToEuc, "sjis->euc lead at end", "a\x82", "a"},
        {SjisToEuc, "sjis->euc bad trail", "\x82\x0d\n", "\r\n"},
        {SjisToJis, "sjis->jis bad trail", "\x82" "\x7f" "A", "\x7f" "A"},
        {SjisToEuc, "sjis->euc bytes that lead nothing", "\x80\xa0\xfd\xfe\xff" "a", "a"},
        {SjisToJis, "sjis->jis kana at end", "\xb6", "\x1b$B%+"},
        {EucToSjis, "euc->sjis lead at end", "a\xa4", "a"},
        {EucToSjis, "euc->sjis lead then ASCII", "\xa4" "A", "A"},
        {EucToSjis, "euc->sjis single shift at end", "a\x8e", "a"},
        {EucToSjis, "euc->sjis single shift then ASCII", "\x8e" "A", "A"},
        {EucToSjis, "euc->sjis JIS X 0212 dropped", "\x8f\xb0\xa1" "a", "a"},
        {EucToSjis, "euc->sjis JIS X 0212 cut short", "\x8f\xb0", ""},
        {EucToSjis, "euc->sjis 0x80 and 0xFF copied", "\x80\xff", "\x80\xff"},
        {EucToJis, "euc->jis lead at end", "a\xa4", "a"},
        {EucToJis, "euc->jis kana, shift at end", "\x8e\xb6\x8e", "\x1b$B%+"},
        {EucToJis, "euc->jis lone single shift", "\x8e", ""},
        {JisToSjis, "jis->sjis escape cut short", "a\x1b$", "a"},
        {JisToSjis, "jis->sjis lone escape", "\x1b", ""},
        {JisToSjis, "jis->sjis half a pair", "\x1b$B$\"$", "\x82\xa0"},
        {JisToSjis, "jis->sjis line break in two-byte mode", "\x1b$B$\r\n$\"", "\r\n\x82\xa0"},
        {JisToSjis, "jis->sjis high bytes in two-byte mode", "\x1b$B\x82\xa0$\"", "\x82\xa0"},
        {JisToEuc, "jis->euc half a pair", "\x1b$B$\"$", "\xa4\xa2"},
        {JisToEuc, "jis->euc escape cut short", "\x1b(", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.convert(c.in), c.out) << c.name;
    for (Convert f : {SjisToJis, SjisToEuc, EucToSjis, EucToJis, JisToSjis, JisToEuc})
        EXPECT_EQ(f(""), "");
}

TEST(TextCodes, ConvertTextCodeLeavesUndecidedAndOtherTargetsAlone)
{
    const std::string euc_kata = kFullWidth[1].euc;  // detected as undecided
    ASSERT_EQ(DetectTextCode(euc_kata), TextCodeEucOrSjis);
    EXPECT_EQ(ConvertTextCode(euc_kata, TextCodeSjis), euc_kata);
    const std::string euc_hira = kFullWidth[0].euc;  // decided EUC
    ASSERT_EQ(DetectTextCode(euc_hira), TextCodeEuc);
    EXPECT_EQ(ConvertTextCode(euc_hira, TextCodeSjis), kFullWidth[0].sjis);
    EXPECT_EQ(ConvertTextCode(euc_hira, TextCodeJis), kFullWidth[0].jis);
    EXPECT_EQ(ConvertTextCode("ab\x01\x82\xa0", TextCodeJis), "ab\x01\x82\xa0");
    EXPECT_EQ(ConvertTextCode("plain", TextCodeJis), "plain");
    for (int target : {0, 1, 3, 6, 7, -1})
        EXPECT_EQ(ConvertTextCode(kFullWidth[0].sjis, target), kFullWidth[0].sjis) << target;
    // Old JIS stays as it is when JIS is asked for.
    EXPECT_EQ(ConvertTextCode("\x1b$@$\"", TextCodeJis), "\x1b$@$\"");
    EXPECT_EQ(ConvertTextCode("\x1b$@$\"", TextCodeSjis), "\x82\xa0");
}

TEST(TextCodes, DecodeCharsetNamesAndCodePageOfLocale)
{
    const std::string jis = kFullWidth[0].jis;
    const std::string sjis = kFullWidth[0].sjis;
    EXPECT_EQ(DecodeCharset(jis, "iso-2022-jp", 0), sjis);
    EXPECT_EQ(DecodeCharset(kFullWidth[0].euc, "euc-JP", 0), sjis);
    EXPECT_EQ(DecodeCharset(jis, "ISO2022JP", 0), jis);
    EXPECT_EQ(DecodeCharset(jis, "", 0), jis);
    EXPECT_EQ(DecodeCharset("\xef\xbb\xbf" "abc", "utf-8", 932), "abc");
    EXPECT_EQ(DecodeCharset("\xef\xbb\xbf" "abc", "UTF8", 932), "\xef\xbb\xbf" "abc");  // without the hyphen
    EXPECT_EQ(DecodeCharset("\xef\xbb\xbf" "abc", "UTF-8x", 932), "\xef\xbb\xbf" "abc");

    struct Case { const char* word; unsigned code_page; };
    const Case cases[] = {{"japan", 932}, {"JAPAN", 932}, {"Korea", 949}, {"usa", 437},
                          {"english", 0}, {"", 0}, {"japanese", 0}, {"jap", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CodePageOfLocale(c.word), c.code_page) << c.word;
}

}  // namespace
