// The usage-rate table (merge, ranking, texts, the hosts of the shared memory) and the about
// box's lines, without windows.
#include "host/dialogs/realizerate.h"
#include "host/dialogs/versiontexts.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

// A "realize.txt" line: first name, second name, ghost path, minutes, date.
std::string Line(const std::string& name, const std::string& minutes, const std::string& path = "ghost\\g",
                 const std::string& date = "2001/10/20")
{
    // Joins the name, the second name "kero", the path with its minutes after a comma, and the
    // date, each part split by '\x01'; for example Line("a", "10") gives a, kero, ghost\g,10 and
    // 2001/10/20. The tests vary the name and the path to make lines that merge or stay apart.
    return name + '\x01' + "kero" + '\x01' + path + "," + minutes + '\x01' + date;
}

// Keeps Rank's order, so one EXPECT_EQ checks the whole ranking.
std::vector<std::string> Names(const std::vector<trealizerow>& rows)
{
    std::vector<std::string> names;
    for (const trealizerow& row : rows)
        names.push_back(row.name);
    return names;
}

// Each value is the text after the comma of a line. Only the part before the first '\x01' is read,
// so "12" counts the same with or without a date. "$10" is read as hexadecimal and gives 16.
// 2147483647 is the largest count accepted; one more is out of 32-bit range and gives 0.
TEST(RealizeMinutes, OnlyNumbersAbove0Count)
{
    struct {
        const char* value;
        int64_t minutes;
    } cases[] = {
        {"12\x01" "2001/10/20", 12},
        {"12", 12},
        {" 7\x01x", 7},              // leading blanks, as the settings reader takes them
        {"$10\x01x", 16},            // the settings reader's hexadecimal form
        {"abc\x01x", 0},             // not a number
        {"12abc\x01x", 0},           // not a whole number
        {"", 0},
        {"-5\x01x", 0},              // negative counts add nothing
        {"0\x01x", 0},
        {"2147483647\x01x", 2147483647},
        {"2147483648\x01x", 0},      // too long for 32 bits: not a number
        {"99999999999999999999", 0},
    };
    // The value is streamed after a failure so the report names the case.
    for (const auto& c : cases)
        EXPECT_EQ(RealizeMinutes(c.value), c.minutes) << c.value;
}

TEST(RealizeTable, AnEmptyFileHasNoRowsAndNoTotal)
{
    // true selects the merged mode, false (as in the later tests) the plain mode.
    trealizetable table(true);
    EXPECT_EQ(table.Total(), 0);
    EXPECT_TRUE(table.Rank().empty());
    // Lines that count nothing give no rows either (and nothing is divided by the total 0).
    table.AddLines(std::vector<std::string>{"", "no separator", Line("a", "0"), Line("b", "-3"), Line("c", "x")});
    // None of the five lines counts anything: one is empty, one lacks the separators, and the
    // others give 0, a negative number and text that is not a number.
    EXPECT_EQ(table.Total(), 0);
    EXPECT_TRUE(table.Rank().empty());
}

TEST(RealizeTable, MergedModeAddsTheMinutesOfEqualKeysAndMovesTheEntryToTheEnd)
{
    // Sums a = 10 + 20 = 30, b = 30, c = 30 and d = 5, so the total is 95 and there are four
    // entries.
    trealizetable table(true);
    // Two hosts' files: "a" in both; "b" and "c" tie with the merged "a" at 30 minutes.
    table.AddLines(std::vector<std::string>{Line("a", "10"), Line("b", "30")});
    table.AddLines(std::vector<std::string>{Line("c", "30"), Line("a", "20"), Line("d", "5")});
    EXPECT_EQ(table.EntryCount(), 4u);
    EXPECT_EQ(table.Total(), 95);
    const std::vector<trealizerow> rows = table.Rank();
    // "a" counts as gathered after "c": on the tie it comes last.
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_EQ(rows[2].minutes, 30);
    // The rate is minutes over total: 30 / 95 is about 0.316 for "b", and 5 / 95 for "d".
    EXPECT_DOUBLE_EQ(rows[0].rate, 30.0 / 95.0);
    EXPECT_DOUBLE_EQ(rows[3].rate, 5.0 / 95.0);
}

TEST(RealizeTable, KeysDifferInEveryFieldAndPlainModeKeepsEveryLine)
{
    const std::vector<std::string> lines = {Line("a", "10", "ghost\\one"), Line("a", "20", "ghost\\two"),
                                            Line("a", "5", "ghost\\one")};
    // The two ghost\one lines merge into 10 + 5 = 15, while ghost\two keeps 20, so 20 ranks first.
    trealizetable merged(true);
    merged.AddLines(lines);
    ASSERT_EQ(merged.Rank().size(), 2u);  // the same first name of two ghosts stays two rows
    EXPECT_EQ(merged.Rank()[0].minutes, 20);
    EXPECT_EQ(merged.Rank()[1].minutes, 15);
    // In plain mode each line is its own row, and the total is still 10 + 20 + 5 = 35.
    trealizetable plain(false);
    plain.AddLines(lines);
    EXPECT_EQ(plain.Rank().size(), 3u);
    EXPECT_EQ(plain.Total(), 35);
}

TEST(RealizeTable, NegativeAndBrokenCountsNeitherLowerASumNorTheTotal)
{
    trealizetable table(true);
    // "a" keeps its 40 because -100 adds nothing, and "b"'s most negative 32-bit value is dropped,
    // so the total is 40 + 10 = 50.
    table.AddLines(std::vector<std::string>{Line("a", "40"), Line("a", "-100"), Line("b", "-2147483648"), Line("c", "10")});
    EXPECT_EQ(table.Total(), 50);
    const std::vector<trealizerow> rows = table.Rank();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "a");
    EXPECT_EQ(rows[0].minutes, 40);
    // Only counted rows share the total, so the two rates (0.8 and 0.2) add up to 1.
    EXPECT_DOUBLE_EQ(rows[0].rate + rows[1].rate, 1.0);
}

TEST(RealizeTable, SumsAre64BitAcrossHosts)
{
    // Four times 2147483647 is 8589934588, which does not fit in 32 bits; the total is five times
    // that, and "a" has 4/5 of it, a rate of 0.8.
    trealizetable table(true);
    for (int host = 0; host < 4; ++host)
        table.AddLine(Line("a", "2147483647"));
    table.AddLine(Line("b", "2147483647"));
    EXPECT_EQ(table.Total(), 5 * int64_t{2147483647});
    const std::vector<trealizerow> rows = table.Rank();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].minutes, 4 * int64_t{2147483647});
    EXPECT_DOUBLE_EQ(rows[0].rate, 0.8);
}

TEST(RealizeTable, SeventeenGhostsShowTheSixteenWithTheMostMinutesFirstOnTies)
{
    // Plain mode with 18 lines, but Rank returns at most 16 rows, sorted by minutes with the
    // earlier line first on a tie.
    trealizetable table(false);
    // g0 .. g16 with 1 .. 17 minutes, and a late tie with the best.
    for (int i = 0; i <= 16; ++i)
        table.AddLine(Line("g" + std::to_string(i), std::to_string(i + 1)));
    table.AddLine(Line("late", "17"));
    const std::vector<trealizerow> rows = table.Rank();
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0].name, "g16");
    // "late" ties g16 at 17 minutes but was added later, so it comes second.
    EXPECT_EQ(rows[1].name, "late");
    EXPECT_EQ(rows[2].name, "g15");
    EXPECT_EQ(rows[15].name, "g2");  // g0 and g1 are left out
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].minutes, rows[i].minutes);
}

TEST(RealizeTable, TheNameIsTheKeysFirstField)
{
    trealizetable table(false);
    // The name field here is raw bytes, not ASCII; the name must come back byte for byte.
    table.AddLine(std::string("\x82\xb3\x82\xad\x82\xe7") + '\x01' + "kero" + '\x01' + "ghost\\x,3\x01" + "date");
    ASSERT_EQ(table.Rank().size(), 1u);
    EXPECT_EQ(table.Rank()[0].name, "\x82\xb3\x82\xad\x82\xe7");
    EXPECT_EQ(table.Rank()[0].minutes, 3);
    // With no '\x01' in the text, the whole text is the name.
    EXPECT_EQ(RealizeName("only"), "only");
}

TEST(RealizeTexts, RateTimeAndBars)
{
    // Rates are shown in percent with one decimal: 0.125 gives 12.5% and 1/3 gives 33.3%.
    EXPECT_EQ(RealizeRateText(0.125), "12.5%");
    EXPECT_EQ(RealizeRateText(1.0), "100.0%");
    EXPECT_EQ(RealizeRateText(0.0), "0.0%");
    EXPECT_EQ(RealizeRateText(1.0 / 3.0), "33.3%");
    struct {
        int64_t minutes;
        const char* time;
        const char* width;
    } times[] = {
        {0, "0:00", "  0: 0"},
        {7, "0:07", "  0: 7"},
        {187, "3:07", "  3: 7"},
        {600, "10:00", " 10: 0"},
        {59999, "999:59", "999:59"},
        {int64_t{4} * 2147483647, "143165576:28", "143165576:28"},
    };
    for (const auto& t : times) {
        // The time text is hours:two-digit minutes, so 187 gives 3:07. The width form pads the
        // hours to three places and the minutes to two with blanks ("  3: 7"). Hours past 999 are
        // not cut: 8589934588 minutes gives 143165576 hours and 28 minutes.
        EXPECT_EQ(RealizeTimeText(t.minutes), t.time) << t.minutes;
        EXPECT_EQ(RealizeTimeWidthText(t.minutes), t.width) << t.minutes;
    }
    // Full rate and full top give shade 32 and length 160. Shade 8 for a rate of 0.25 is a quarter
    // of 32, and length 40 for (0.5, 0.5) is a quarter of 160. A second argument of 0 gives no
    // bar.
    EXPECT_EQ(RealizeBarShade(1.0, 1.0), 32);
    EXPECT_EQ(RealizeBarLength(1.0, 1.0), 160);
    EXPECT_EQ(RealizeBarLength(0.5, 0.5), 40);
    EXPECT_EQ(RealizeBarShade(0.25, 1.0), 8);
    EXPECT_EQ(RealizeBarLength(0.0, 1.0), 0);
    EXPECT_EQ(RealizeBarLength(0.3, 0.0), 0);
    // Nothing outside 0 to 1 makes a bar (a corrupt rate never reaches the drawing).
    EXPECT_EQ(RealizeBarLength(2.0, 1.0), 0);
    EXPECT_EQ(RealizeBarLength(-0.5, 1.0), 0);
    EXPECT_EQ(RealizeBarShade(std::nan(""), 1.0), 0);
}

TEST(RealizeHosts, OnlyLocalFoldersOfTheSharedMemoryEachOnce)
{
    struct {
        const char* path;
        bool local;
    } paths[] = {
        {"C:\\velmor\\", true},
        {"c:/velmor", true},
        {"D:\\", true},
        {"C:\\\x83\x5c\x83t\x83g\\", true},  // a Shift-JIS trail byte 0x5C is no separator
        {"\\\\server\\share\\velmor\\", false},
        {"\\\\?\\C:\\velmor\\", false},
        {"\\\\.\\pipe\\x", false},
        {"//server/share", false},
        {"velmor\\", false},
        {"\\velmor\\", false},
        {"C:velmor\\", false},
        {"C:\\velmor\\..\\..\\x", false},
        {"C:\\velmor\\file:stream", false},
        {"CC:\\velmor", false},
        {"", false},
    };
    for (const auto& p : paths)
        EXPECT_EQ(IsLocalFolderPath(p.path), p.local) << p.path;

    const std::vector<std::string> lines = {
        std::string("aaa.path\x01") + "C:\\one\\",
        std::string("aaa.hwnd\x01") + "123",
        std::string("bbb.path\x01") + "\\\\evil\\share\\",
        std::string("bbb.hwnd\x01") + "456",
        std::string("ccc.hwnd\x01") + "789",
        std::string("ccc.path\x01") + "c:\\ONE",  // the same folder again
        std::string("ddd.path\x01") + "C:\\two",
        std::string("aaa.path\x01") + "C:\\three\\",  // a later line of a key does not count
        std::string("ddd.name\x01") + "x",
    };
    const std::vector<trealizehost> hosts = RealizeHosts(lines);
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].id, "aaa");
    EXPECT_EQ(hosts[0].folder, "C:\\one\\");
    EXPECT_EQ(hosts[0].hwnd, "123");
    EXPECT_EQ(hosts[1].id, "ddd");
    EXPECT_EQ(hosts[1].folder, "C:\\two\\");
    EXPECT_EQ(hosts[1].hwnd, "");
}

TEST(VersionMemoLines, PlainAndEncodedForms)
{
    tversiontexts texts;
    texts.author = "Author";
    // Default texts give eight lines, with the author seventh and the rights notice last.
    const std::vector<std::string> plain = VersionMemoLines(texts);
    const std::vector<std::string> expected = {
        "velmor the \"vask\"", "v0.0.67 \"vask\" period 67", "", "Build on October 20, 2001 (Sat)",
        "51543 steps unique code.", "", "Author", VersionRightsNotice};
    EXPECT_EQ(plain, expected);

    texts.author2 = "Second";
    // A second author goes right after the first, and extra lines go at the end, so ten lines in
    // all.
    const std::vector<std::string> two = VersionMemoLines(texts, {"extra"});
    ASSERT_EQ(two.size(), expected.size() + 2);
    EXPECT_EQ(two[7], "Second");
    EXPECT_EQ(two[8], VersionRightsNotice);
    EXPECT_EQ(two[9], "extra");

    texts.author2.clear();
    texts.encoded = true;
    // The encoded form changes the order of the version line, takes the steps text from stored
    // hex, and has its own rights line.
    const std::vector<std::string> encoded = VersionMemoLines(texts);
    ASSERT_EQ(encoded.size(), 8u);
    EXPECT_EQ(encoded[1], "v0.0.67 period 67 \"vask\"");
    EXPECT_EQ(encoded[4], "51543" + DecodeStoredText(VersionStoredSteps));
    EXPECT_EQ(encoded[4], "51543 steps unique code (encoded build).");
    EXPECT_EQ(encoded[7], "All rights reserved by the velmor project.");
}

TEST(DecodeStoredText, ReversedHexPairs)
{
    // "AB" is 41 42, stored reversed.
    EXPECT_EQ(DecodeStoredText("2414"), "AB");
    EXPECT_EQ(DecodeStoredText(""), "");
    // An odd count of digits still gives one byte per started pair; here the last byte is zero.
    EXPECT_EQ(DecodeStoredText("B28"), std::string("\x82", 1) + std::string(1, '\0'));
}

}  // namespace
