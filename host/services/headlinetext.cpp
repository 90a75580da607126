/*
 * Builds the balloon text for one page of headlines. HeadlinePageRange picks the line span and the
 * page's place label, and HeadlineText escapes and joins those lines. The other helpers escape tag
 * arguments and test whether a window lies mostly off the work area sideways.
 */
#include "host/services/headlinetext.h"

#include <algorithm>

#include "foundation/texthelpers.h"

theadlinepage HeadlinePageRange(int count, int first)
{
    theadlinepage page;
    page.first = first;
    page.last = first + 9;
    // For example, count 25 and first 20: last would be 29, but 24 <= 29, so last becomes 24 and
    // this is the last page; count 0 gives last -1.
    if (count - 1 <= page.last) {
        page.last = count - 1;
        page.lastpage = true;
    }
    if (first == 0)
        page.place = page.lastpage ? "First and Last" : "First";
    else
        page.place = page.lastpage ? "Last" : "Next";
    return page;
}

std::string EscapeHeadline(const std::string& line)
{
    // The backslash first, so that the escapes added after it stay single.
    std::string text = ReplaceAllPlain(line, "\\", "\\\\");
    text = ReplaceAllPlain(text, "%", "\\%");
    return ReplaceAllPlain(text, " ", "\\ ");
}

std::string HeadlineText(const tstringlistex& lines, const theadlinepage& page, bool fast)
{
    std::string text = fast ? "\\_q" : "";
    // Clamping to the list keeps a page whose range reaches past the lines from reading beyond
    // them.
    const int last = std::min(page.last, lines.Count() - 1);
    for (int i = std::max(page.first, 0); i <= last; ++i)
        text += EscapeHeadline(lines[i]) + "\\n";
    if (fast)
        text += "\\_q";
    return text;
}

std::string EscapeBracketArgument(const std::string& text)
{
    return ReplaceAllPlain(ReplaceAllPlain(text, "\\", "\\\\"), "]", "\\]");
}

bool OffScreenSidewaysOf(int left, int right, int workarearight)
{
    // 64-bit arithmetic keeps the width and the factor 3 from overflowing int; for example, left
    // -40 and right 100 give width 140 and 3 * 40 = 120, which is not more than 140.
    const long long width = static_cast<long long>(right) - left;
    const long long outleft = -static_cast<long long>(left);
    const long long outright = static_cast<long long>(right) - workarearight;
    return 3 * outleft > width || 3 * outright > width;
}
