/*
 * Checks the byte-string helpers from texthelpers.h against fixed inputs, most of them tables of
 * cases run through one loop. The tests share kSo, a two-byte Shift-JIS character whose trail byte
 * equals a backslash. It shows that searching, replacing, splitting and the file-name helpers
 * treat a double-byte character as one unit and never match its trail byte alone. Text inside
 * square brackets is kept out of replacement and splitting. Items flattens a tstringlistex into a
 * vector so a whole list can be compared in one assertion.
 */
#include "foundation/texthelpers.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Copies the items in index order so EXPECT_EQ can compare whole lists and print both sides on
// failure.
Lines Items(const tstringlistex& list)
{
    Lines v;
    for (int i = 0; i < list.Count(); ++i)
        v.push_back(list.Get(i));
    return v;
}

// "ソ" in Shift-JIS is 0x83 0x5C: its trail byte is the backslash.
const std::string kSo = "\x83\x5c";

TEST(TextHelpers, ReplaceAllBracketRule)
{
    struct Case { std::string text, pattern, replacement, expected; };
    // Each row is text, pattern, replacement, expected. Matches inside a closed "[...]" are
    // skipped, and the last row shows an unclosed "[" protecting everything after it.
    const Case cases[] = {
        {"a\\nb[\\n]c\\n", "\\n", "X", "aXb[\\n]cX"},
        {"[a\r\nb]\r\n", "\r\n", "|", "[a|b]|"},
        {"x[y]z", "[y]", "Q", "x[y]z"},           // a pattern that begins with "[" never matches
        {"aaa", "a", "aa", "aaaaaa"},               // a replacement is not searched again
        {kSo + "n", "\\n", "X", kSo + "n"},        // a trail byte is not a backslash
        {kSo + "\\n", "\\n", "X", kSo + "X"},
        {"", "a", "b", ""},
        {"abc", "", "b", "abc"},
        {"[open\\n", "\\n", "X", "[open\\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.expected) << c.text;
    // DeleteAll keeps the bracket rule. ReplaceAllPlain ignores brackets but still skips the 0x5C
    // trail byte of kSo, so only the real backslash after it becomes "/".
    EXPECT_EQ(DeleteAll("a[b]b", "b"), "a[b]");
    EXPECT_EQ(ReplaceAllPlain("a[:]:" + kSo, ":", "_"), "a[_]_" + kSo);
    EXPECT_EQ(ReplaceAllPlain(kSo + "\\", "\\", "/"), kSo + "/");
}

TEST(TextHelpers, ReplaceFirstAndSearching)
{
    // The bytes are 0x83 0x5C 0x5C 0x5C. The first 0x5C is a trail byte, so byte 3 is the first
    // real backslash and it alone is replaced, giving kSo + "/\\".
    std::string s = kSo + "\\\\";
    EXPECT_TRUE(ReplaceFirst(s, "\\", "/"));
    EXPECT_EQ(s, kSo + "/\\");
    EXPECT_FALSE(ReplaceFirst(s, "q", "/"));

    // Positions are 1-based, and 0 means not found or an empty argument. For kSo + "\\" the match
    // is at 3, because byte 2 belongs to the double-byte character.
    EXPECT_EQ(PosIgnoreCase("B", "aBc"), 2);
    EXPECT_EQ(PosIgnoreCase("b", "ABC"), 2);
    EXPECT_EQ(PosIgnoreCase("\\", kSo + "\\"), 3);
    EXPECT_EQ(PosIgnoreCase("", "a"), 0);
    EXPECT_EQ(PosIgnoreCase("a", ""), 0);
    // PosFrom starts at the given 1-based position, so in "abcabc" from 2 the next "a" is at 4. A
    // start past the end gives 0.
    EXPECT_EQ(PosFrom("a", "abcabc", 2), 4);
    EXPECT_EQ(PosFrom("a", "abc", 9), 0);
    EXPECT_EQ(LastPos("ab", "abcab"), 4);
    EXPECT_EQ(LastPos("x", "abc"), 0);
    EXPECT_TRUE(HasDbcsChar("a" + kSo));
    EXPECT_FALSE(HasDbcsChar("abc"));
}

TEST(TextHelpers, Slicing)
{
    EXPECT_EQ(LeftBytes("abc", 2), "ab");
    EXPECT_EQ(LeftBytes("abc", 9), "abc");
    // A count beyond the length returns the whole text, and a negative count returns the empty
    // string.
    EXPECT_EQ(LeftBytes("abc", -1), "");
    EXPECT_EQ(RightBytes("abc", 2), "bc");
    EXPECT_EQ(RightBytes("abc", 9), "abc");
    EXPECT_EQ(ReverseText("abc"), "cba");
    // With no separator the helpers split differently by kind. BeforeFirstBlank returns the whole
    // text and AfterFirstBlank nothing. For commas it is the reverse: AfterFirstComma returns the
    // whole text and BeforeFirstComma nothing.
    EXPECT_EQ(BeforeFirstBlank("a b c"), "a");
    EXPECT_EQ(BeforeFirstBlank("abc"), "abc");
    EXPECT_EQ(AfterFirstBlank("a b c"), "b c");
    EXPECT_EQ(AfterFirstBlank("abc"), "");
    EXPECT_EQ(BeforeFirstColon("host:80"), "host");
    EXPECT_EQ(AfterFirstComma("a,b,c"), "b,c");
    EXPECT_EQ(AfterFirstComma("abc"), "abc");
    EXPECT_EQ(BeforeFirstComma("a,b"), "a");
    EXPECT_EQ(BeforeFirstComma("ab"), "");
    EXPECT_EQ(SecondCommaField("a,b,c"), "b");
    EXPECT_EQ(SecondCommaField("a,,b"), ",b");
    EXPECT_EQ(TextInBrackets("x[abc]y"), "abc");
    // A "]" before the "[", or a missing "]", yields the empty string.
    EXPECT_EQ(TextInBrackets("x]abc[y"), "");
    EXPECT_EQ(TextInBrackets("x[abc"), "");
    // The second argument is returned when the text holds no colon.
    EXPECT_EQ(AfterLastColon("a:b:c", "9801"), "c");
    EXPECT_EQ(AfterLastColon("abc", "9801"), "9801");
    EXPECT_EQ(BeforeLastColon("a:b:c"), "a:b");
    EXPECT_EQ(BeforeLastColon("abc"), "");
    EXPECT_EQ(UrlHost("http://host/a/b"), "host");
    EXPECT_EQ(UrlPath("http://host/a/b"), "/a/b");
    EXPECT_EQ(UrlPath("http://host"), "host");
    EXPECT_EQ(UrlHost("host/a"), "host/a");
    EXPECT_EQ(UrlHost("ht"), "ht");
    // Names match regardless of case, and a name not listed maps to 0.
    EXPECT_EQ(CornerFromName("RightTop"), 1);
    EXPECT_EQ(CornerFromName("leftbottom"), 2);
    EXPECT_EQ(CornerFromName("rightbottom"), 3);
    EXPECT_EQ(CornerFromName("middle"), 0);
    EXPECT_TRUE(PointInsideRect({1, 1}, {0, 0, 2, 2}));
    // A point on the left edge, at x equal to 0, counts as outside, while {1, 1} is inside.
    EXPECT_FALSE(PointInsideRect({0, 1}, {0, 0, 2, 2}));
    EXPECT_EQ(BoolToInt(-5), 1);
}

TEST(TextHelpers, FileNames)
{
    // Only the last extension is removed, and a dot in a folder name is not taken for one.
    EXPECT_EQ(BareFileName("c:\\a\\b.c.txt"), "b.c");
    EXPECT_EQ(BareFileName("c:\\a.d\\readme"), "readme");
    // The 0x5C trail byte of kSo is not a folder separator, so the split happens at the real
    // backslash before it.
    EXPECT_EQ(BareFileName("c:\\a\\" + kSo + ".txt"), kSo);
    EXPECT_EQ(InsertBeforeExt("c:\\a\\b.png", "r"), "c:\\a\\br.png");
    EXPECT_EQ(ExtractFolder("c:\\a\\" + kSo), "c:\\a\\");
    EXPECT_EQ(ExtractFileName("c:\\a\\" + kSo), kSo);
    // Each listed character becomes "_", while brackets and dots survive, as the next case shows.
    EXPECT_EQ(SafeFileName("a:b\\c/d,e;f*g?h\"i>j<k|l&m=n"), "a_b_c_d_e_f_g_h_i_j_k_l_m_n");
    EXPECT_EQ(SafeFileName("[..\\/x:y]"), "[..__x_y]");
    EXPECT_EQ(SafeFileName(kSo + "x"), kSo + "x");
}

TEST(TextHelpers, ListsAndFields)
{
    tstringlistex list;
    // Each call replaces the list's contents. Only CRLF splits lines, a trailing CRLF adds no
    // empty item, and a bare LF stays inside an item.
    CrlfTextToList("a\r\nb", list);
    EXPECT_EQ(Items(list), (Lines{"a", "b"}));
    CrlfTextToList("a\r\n", list);
    EXPECT_EQ(Items(list), (Lines{"a"}));
    CrlfTextToList("", list);
    EXPECT_EQ(list.Count(), 0);
    CrlfTextToList("a\nb", list);
    EXPECT_EQ(Items(list), (Lines{"a\nb"}));
    // ListToCrlfText ends every item with CRLF, while JoinList joins items with no separator.
    EXPECT_EQ(ListToCrlfText(list), "a\nb\r\n");
    list.Add("c");
    EXPECT_EQ(JoinList(list), "a\nbc");

    // Outer brackets are stripped and a trailing empty field is dropped, so "[a,,b,]" gives three
    // fields. A leading empty field is kept, and empty text gives none.
    EXPECT_EQ(SplitByChar("[a,,b,]", ',', list), 3);
    EXPECT_EQ(Items(list), (Lines{"a", "", "b"}));
    EXPECT_EQ(SplitByChar("abc", ',', list), 1);
    EXPECT_EQ(SplitByChar("", ',', list), 0);
    EXPECT_EQ(SplitByChar(",a", ',', list), 2);
    EXPECT_EQ(Items(list), (Lines{"", "a"}));

    // Fields count from 0. A comma field keeps any 0x01 inside it, and a 0x01 field keeps its
    // commas. An index past the last field or below 0 gives the empty string.
    const std::string line = "a,b\x01" "c,d\x01" "e";
    EXPECT_EQ(NthCommaField(line, 1), "b\x01" "c");
    EXPECT_EQ(NthControlAField(line, 1), "c,d");
    EXPECT_EQ(NthCommaField(line, 2), "d\x01" "e");
    EXPECT_EQ(NthControlAField(line, 2), "e");
    EXPECT_EQ(NthControlAField(line, 3), "");
    EXPECT_EQ(NthCommaField(line, -1), "");

    EXPECT_EQ(ThousandsSeparated("1234567"), "1,234,567");
    EXPECT_EQ(ThousandsSeparated("123"), "123");
    EXPECT_EQ(ThousandsSeparated(""), "");
    EXPECT_EQ(TwoDigits(5), "05");
    EXPECT_EQ(TwoDigits(12), "12");
}

// A value ending in a double-byte character whose trail byte is "]" (0x5D) comes back whole
// through every field reader; a real "]" after it is still dropped.
TEST(TextHelpers, FieldsEndingInATrailByteBracketStayWhole)
{
    const std::string zo = "\x83\x5D";       // ゾ
    const std::string e = "\x8D\x5D";        // 江
    const std::string so_zo = "\x83\x5C" + zo;  // ソゾ
    tstringlistex list;
    struct Case {
        std::string text;
        Lines fields;
    } cases[] = {
        {zo, {zo}},
        {so_zo, {so_zo}},
        {"a," + e, {"a", e}},
        {"[" + zo + "]", {zo}},
        {"[a," + zo, {"a", zo}},
        {"a]", {"a"}},
        {zo + "]]", {zo + "]"}},
    };
    // One list serves every case, so each SplitByChar must clear it first. Only one real "]" is
    // dropped from the end: zo + "]]" gives zo + "]".
    for (const Case& c : cases) {
        SplitByChar(c.text, ',', list);
        EXPECT_EQ(Items(list), c.fields) << c.text;
    }
    EXPECT_EQ(NthCommaField("a," + zo, 1), zo);
    EXPECT_EQ(NthCommaField("a," + e + ",b", 1), e);
    EXPECT_EQ(NthControlAField("name\x01" + so_zo, 1), so_zo);
    EXPECT_EQ(NthControlAField("x\x01" + e, 1), e);
}

TEST(TextHelpers, HexAndBase64)
{
    // A "0x" prefix is skipped, a single digit reads as 0, and "1g" gives 16 because the "g" adds
    // nothing.
    EXPECT_EQ(HexByteValue("0x1f"), 31);
    EXPECT_EQ(HexByteValue("FF"), 255);
    EXPECT_EQ(HexByteValue("f"), 0);
    EXPECT_EQ(HexByteValue("1g"), 16);
    EXPECT_EQ(HexToBlock("0x00ff41"), std::string("\0\xff" "A", 3));
    // A trailing lone digit is dropped by HexToBlock but becomes a zero byte in HexToText, so
    // "414" gives "A" and "A\0" respectively.
    EXPECT_EQ(HexToBlock("414"), "A");
    EXPECT_EQ(HexToText("4142"), "AB");
    EXPECT_EQ(HexToText("414"), std::string("A\0", 2));
    EXPECT_EQ(ByteToHex(0xAB), "AB");
    EXPECT_EQ(WordToHex(0x12AB), "12AB");

    // Inputs of every length modulo 3 check the padding: one leftover byte ends in "==", two in
    // "=".
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(Base64Encode(v.first), v.second);
}

}  // namespace
