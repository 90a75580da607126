// The items of the main window's dynamic submenus (ghosts, shells, balloons, dress-up parts,
// portal and recommended sites, headline sites) and the order the folder submenus are sorted in.
#pragma once

#include "classlib/menu.h"
#include "foundation/tstringlistex.h"

#include <cstdint>
#include <string>

class tmenuitemex : public TMenuItem {
public:
    using TMenuItem::TMenuItem;

    // Dress-up parts: the part's category (one part of a category is worn at a time).
    std::string keytext;
    // Ghosts: "ghost\" + folder; shells and balloons: the folder's name.
    std::string nametext;
    // Sites and headline sites: the line of the list; dress-up parts: the bind group.
    int32_t index = 0;
    // Sites: 1 portal, 0 recommended.
    uint8_t kind = 0;
};

// Byte order of two captions: equal captions are equal; otherwise the first differing byte
// decides as an unsigned value, and a caption that is the beginning of the other comes first.
// Negative, 0 or positive.
int CompareMenuNames(const std::string& a, const std::string& b);

// The lines of a site string of the module: every byte 0x02 ends a line.
void SiteLines(const std::string& text, tstringlistex& lines);
