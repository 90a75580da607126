#pragma once
#include <string>

#include "foundation/tstringlistex.h"

// The text side of the headlines the ghost is told: pages of ten lines and the escaping that
// keeps a web page's words from acting as script.

// One page of `count` headlines starting at line `first`: the last line shown (first + 9, or
// the list's last line when that comes first, which makes this the last page) and the page's
// place: "First", "Next", "Last" or "First and Last".
struct theadlinepage {
    int first = 0;
    int last = -1;
    bool lastpage = false;
    std::string place;
};
theadlinepage HeadlinePageRange(int count, int first);

// A headline as plain balloon text: every "\" doubled, "%" and blank preceded by "\". The
// replace ignores brackets (a headline's "[" starts nothing) and never splits a double-byte
// character.
std::string EscapeHeadline(const std::string& line);
// The page's lines, each escaped and followed by "\n"; inside "\_q" ... "\_q" when `fast`.
std::string HeadlineText(const tstringlistex& lines, const theadlinepage& page, bool fast);

// A text placed inside a tag's "[...]": "\" and "]" escaped the way the tag reader undoes.
std::string EscapeBracketArgument(const std::string& text);

// More than a third of the width [left, right) lies left of 0 or right of `workarearight`.
bool OffScreenSidewaysOf(int left, int right, int workarearight);
