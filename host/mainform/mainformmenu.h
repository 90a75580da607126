// The items of the main window's dynamic submenus (ghosts, shells, balloons, dress-up parts,
// portal and recommended sites, headline sites), the order the folder submenus are sorted in, and
// the main window's menus role that builds them.
#pragma once

#include "classlib/menu.h"
#include "foundation/tstringlistex.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TPopupMenu;
class TForm;
class Tmainform;
struct tghostmenuitem;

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

// The main window's menus: popupmenu0's tree and what each opening refreshes, the dynamic
// submenus built from the folders, the site lists and the dress-up parts, and how a host menu
// opens. The items the menu binds by name stay the window's; their work is done here.
//
// Items are never destroyed while one of their clicks may still run: a ghost chosen in the menu
// starts the ghost again, which rebuilds the very submenu the chosen item lives in. Replaced
// items are kept aside until no click of a dynamic item is on the stack.
class tmainformmenus {
public:
    explicit tmainformmenus(Tmainform& form) : form_(form) {}

    // Builds popupmenu0's tree with the handler of every item (once, at creation).
    void MakeMenu();
    // The captions the language file replaces.
    void ApplyMenuCaptions();
    // The item of popupmenu0 of that name (null when there is none), and its click.
    TMenuItem* MenuItem(const std::string& name) const;
    bool ClickMenuItem(const std::string& name);

    // Opens a menu of the host's windows at the screen point. With `ontopoff` the windows leave
    // the topmost band while it is open; a menu rebuild or a ghost change asked for meanwhile
    // runs after it closed.
    void OpenHostMenu(TPopupMenu& menu, TForm& owner, int x, int y, bool ontopoff);
    // Opens the second character's menu at the window's left and top.
    void PopupKeroMenuAt(TForm& window);
    // The rebuild of the folder submenus, at once, or once the open host menu has closed.
    void RemakeWhenClosed();
    // Under the open host menu a ghost change waits until it has closed: true when it waits.
    bool DeferGhostChange(bool random);

    // Every time popupmenu0 opens: probes, captions, site lists, check marks.
    void Popup();
    // The ghost, shell, balloon and headline submenus from the folders.
    void RemakeFolderMenus();
    // The dress-up submenu from the current shell's description.
    void RemakeDressUp();
    void DressUpItemClick(TMenuItem& item);

    // The ghosts the ghost submenu lists that can start ("ghost\<folder>", in the menu's order):
    // those with a description whose master folder holds its conversation module file. The
    // start's fallbacks when the settings name no ghost that exists and the default ghost is
    // missing.
    std::vector<std::string> StartableMenuGhosts();
    // The first of those, "" when there is none.
    std::string FirstMenuGhost();
    // The items of the ghost submenu in order; the checked one is the current ghost.
    std::vector<tghostmenuitem> GhostMenuItems() const;

    // Logs that `dropped` lines of the site list `key` were left out of the menu, once for each
    // answer of the module: the menus ask again at every opening, and mostly get the same.
    void NoteSiteListCut(const std::string& key, const std::string& answer, int32_t dropped);

    // A host menu is open; `stayontop` as it was when it opened (what it returns to).
    bool menuopen = false;
    bool menustayontop = false;
    // Menus drawn by the host (unless "-noownerdrawmenu"), and drawn with the ghost's skin.
    bool ownerdrawmenu = true;
    bool skinnedmenu = false;
    // The site lists of the menus (lines of fields split by byte 0x01).
    tstringlistex recommendsites, portalsites, kerorecommendsites;
    // While start-up rebuilds the menus right after giving both characters their surfaces.
    bool charactersshaped = false;

private:
    void RetireItems(TMenuItem& root);
    void RunMenuClick(const std::function<void()>& action);
    void BuildSiteMenu(const std::string& rootname, const tstringlistex& sites, int kind);
    // The folder submenus RemakeFolderMenus builds.
    void RemakeShellMenu();
    void RemakeBalloonMenu();
    void RemakeGhostMenu();
    // Steps of Popup.
    void BuildPopupSiteMenus();
    void CheckDressUpParts();
    void CheckFolderItems();

    Tmainform& form_;
    // A rebuild waiting for the open menu to close.
    bool remakepending_ = false;
    // A ghost change asked for under the open menu, run once it has closed: 0 none, 1 the next
    // ghost, 2 a ghost at random.
    int ghostchangeaftermenu_ = 0;
    // Items taken out of the menus while one of their clicks may run, and how deep such clicks
    // are nested.
    std::vector<std::unique_ptr<TMenuItem>> retireditems_;
    int menuclickdepth_ = 0;
    // For each site list, a digest of the last answer whose cut was logged.
    std::map<std::string, std::pair<size_t, size_t>> sitecutsnoted_;
};
