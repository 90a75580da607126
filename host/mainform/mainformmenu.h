// The items of the main window's dynamic submenus (ghosts, shells, balloons, dress-up parts,
// portal and recommended sites, headline sites) and the order the folder submenus are sorted in.
#pragma once

#include "classlib/menu.h"
#include "foundation/tstringlistex.h"

#include <cstdint>
#include <functional>
#include <string>

class Tmainform;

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

// The most lines a site list keeps. Each line becomes a menu item, and the lists are what the
// ghost's module answers: a list of tens of thousands of lines would use up the menus' item ids.
constexpr int32_t MaxSiteLines = 256;
// Cuts a site list to MaxSiteLines lines; the number of lines dropped.
int32_t CapSiteLines(tstringlistex& lines);
// The lines of a site string of the module: every byte 0x02 ends a line; at most MaxSiteLines are
// kept. The number of lines dropped.
int32_t SiteLines(const std::string& text, tstringlistex& lines);

// Runs a menu's refresh before it opens: a failure there (such as the menus' item ids used up) is
// logged and the menu opens with what was built; only the program's own end goes through.
void GuardMenuBuild(Tmainform& form, const std::function<void()>& build);
