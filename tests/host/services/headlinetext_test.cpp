// The headline pages of ten lines, the escaping of headlines and of a tag's bracket argument,
// and the sideways off-screen test.
#include "host/services/headlinetext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Headlines h0 to h(count-1).
tstringlistex Numbered(int count)
{
    tstringlistex lines;
    for (int i = 0; i < count; ++i)
        lines.Add("h" + std::to_string(i));
    return lines;
}

// The text of lines first to last, each followed by a backslash and n; when last is below first
// the text is empty.
std::string Expected(int first, int last)
{
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "h" + std::to_string(i) + "\\n";
    return text;
}

TEST(HeadlineText, PagesOfTenLines)
{
    struct Page {
        std::string place;
        int first, last;
    };
    struct Row {
        int count;
        std::vector<Page> pages;
    } rows[] = {
        {0, {{"First and Last", 0, -1}}},
        {1, {{"First and Last", 0, 0}}},
        {10, {{"First and Last", 0, 9}}},
        {11, {{"First", 0, 9}, {"Last", 10, 10}}},
        {15, {{"First", 0, 9}, {"Last", 10, 14}}},
        {20, {{"First", 0, 9}, {"Last", 10, 19}}},
        {21, {{"First", 0, 9}, {"Next", 10, 19}, {"Last", 20, 20}}},
    };
    for (const Row& row : rows) {
        const tstringlistex lines = Numbered(row.count);
        for (size_t i = 0; i < row.pages.size(); ++i) {
            // Page i starts at headline i*10. For 21 lines and start 10: last is 19, place "Next",
            // not the last page.
            const theadlinepage page = HeadlinePageRange(row.count, int(i) * 10);
            EXPECT_EQ(page.place, row.pages[i].place) << row.count << " page " << i;
            EXPECT_EQ(page.last, row.pages[i].last) << row.count << " page " << i;
            // Only the final page of each row is reported as the last page.
            EXPECT_EQ(page.lastpage, i + 1 == row.pages.size()) << row.count << " page " << i;
            EXPECT_EQ(HeadlineText(lines, page, false), Expected(row.pages[i].first, row.pages[i].last));
        }
    }
}

TEST(HeadlineText, FastPagesAreOneQuickSection)
{
    const tstringlistex lines = Numbered(3);
    // The fast form wraps the whole page in one pair of \_q tags.
    EXPECT_EQ(HeadlineText(lines, HeadlinePageRange(3, 0), true), "\\_q" + Expected(0, 2) + "\\_q");
    // A page past the end (the list shrank) shows nothing.
    EXPECT_EQ(HeadlineText(lines, HeadlinePageRange(3, 10), false), "");
    // A start past the end still reports "Last" as its place.
    EXPECT_EQ(HeadlinePageRange(3, 10).place, "Last");
}

TEST(HeadlineText, HeadlinesReachTheGhostAsPlainText)
{
    const std::string so = "\x83\x5c";           // a double-byte character whose second byte is "\"
    const std::string sokuho = "\x91\xac\x95\xf1";  // two more
    struct Row {
        std::string line, escaped;
    } rows[] = {
        {"a b", "a\\ b"},
        {"50%", "50\\%"},
        {"C:\\x", "C:\\\\x"},
        {"%username%", "\\%username\\%"},
        // Brackets protect nothing: every tag inside one stays text.
        {"[" + sokuho + "\\-]", "[" + sokuho + "\\\\-]"},
        {"[x \\j[file://tool.exe arg]]", "[x\\ \\\\j[file://tool.exe\\ arg]]"},
        {"\\_q[ ]%", "\\\\_q[\\ ]\\%"},
        // The second byte of a double-byte character is never taken for a "\".
        {so + "\\", so + "\\\\"},
        {so + "%" + so, so + "\\%" + so},
        {"", ""},
    };
    // Spaces, "%" and "\" are escaped with a backslash. Other characters pass unchanged, and
    // double-byte characters are kept whole.
    for (const Row& row : rows)
        EXPECT_EQ(EscapeHeadline(row.line), row.escaped) << row.line;
}

TEST(HeadlineText, BracketArgumentsCannotEndEarly)
{
    EXPECT_EQ(EscapeBracketArgument("http://example.com/a"), "http://example.com/a");
    // "]" becomes "\]" and "\" becomes "\\", so the tag's argument ends only at its own bracket.
    EXPECT_EQ(EscapeBracketArgument("http://x/]\\-"), "http://x/\\]\\\\-");
    // The double-byte character is kept whole, and only the "]" after it is escaped.
    EXPECT_EQ(EscapeBracketArgument("\x83\x5c]"), "\x83\x5c\\]");
}

// A window is off when more than a third of its width is past the left edge or past the work
// area's right edge. For {-100,200} the width is 300 and the third is 100, so -100 is still on and
// -101 is off. For {-11,19} 11 of the 30 pixels are out, which is more than 10, so it is off.
TEST(HeadlineText, OffScreenSidewaysByAThird)
{
    struct Row {
        int left, right, workright;
        bool off;
    } rows[] = {
        {0, 300, 1280, false},     {-100, 200, 1280, false}, {-101, 199, 1280, true},
        {1080, 1380, 1280, false}, {1081, 1381, 1280, true}, {-1000, 5000, 1280, true},
        {100, 400, 1280, false},   {-11, 19, 1280, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(OffScreenSidewaysOf(row.left, row.right, row.workright), row.off) << row.left << "," << row.right;
}

}  // namespace
