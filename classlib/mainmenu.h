// A menu bar: the row of menus under a form's caption. Each root is an item whose children make
// its menu. When a root's menu is about to open the root reports it (its OnClick runs), so that
// its handler can set the items' states first; the menu is then made from the items as they are.
// The form routes the bar's messages here (item clicks, hints and the opening of a menu).
#pragma once

#include "component.h"
#include "core/handles.h"
#include "menu.h"

#include <windows.h>

#include <string>
#include <vector>

class TForm;

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(std::string name = {});
    ~TMainMenu() override;

    // The roots are the children of this item.
    TMenuItem& Items() { return items_; }
    const TMenuItem& Items() const { return items_; }

    // Puts the bar, made from the roots as they are now, on the owning form's window; the form's
    // client area keeps its size (the window grows by the bar). Again later: made anew.
    void Attach();
    // The bar on the window, or null before Attach.
    HMENU Handle() const { return bar_; }
    // The menu of a visible root as it is on the bar (null when none).
    HMENU RootMenu(size_t root) const;

    // WM_INITMENUPOPUP: when `menu` is one of the roots' menus, the root is clicked and the menu
    // made again from its items; true then.
    bool InitPopup(HMENU menu);

private:
    void Release();
    TMenuItem items_;
    HMENU bar_ = nullptr;
    HWND window_ = nullptr;
    // The menu of each root shown on the bar, with the root it belongs to.
    std::vector<std::pair<HMENU, TMenuItem*>> roots_;
};
