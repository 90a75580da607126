#include "mainmenu.h"

#include "form.h"

TMainMenu::TMainMenu(std::string name) : TComponent(std::move(name)) {}

TMainMenu::~TMainMenu()
{
    Release();
}

void TMainMenu::Release()
{
    if (!bar_)
        return;
    // A bar still on a living window is taken off first: the window would destroy it again.
    if (window_ && IsWindow(window_) && GetMenu(window_) == bar_)
        SetMenu(window_, nullptr);
    DestroyMenu(bar_);
    bar_ = nullptr;
    roots_.clear();
}

void TMainMenu::Attach()
{
    auto* form = dynamic_cast<TForm*>(Owner());
    if (!form || !form->Handle())
        return;
    const int clientwidth = form->ClientWidth();
    const int clientheight = form->ClientHeight();
    Release();
    window_ = form->Handle();
    bar_ = CreateMenu();
    for (size_t i = 0; i < items_.Count(); ++i) {
        TMenuItem& root = items_.Item(i);
        if (!root.Visible)
            continue;
        HMENU popup = root.BuildPopup().release();  // the bar takes it over
        UINT flags = MF_POPUP | MF_STRING;
        if (!root.Enabled)
            flags |= MF_GRAYED;
        AppendMenuA(bar_, flags, reinterpret_cast<UINT_PTR>(popup), root.Caption.c_str());
        // As on every menu of the library, the entry carries its item's command id (hints).
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_DATA;
        info.dwItemData = root.Command();
        SetMenuItemInfoA(bar_, static_cast<UINT>(GetMenuItemCount(bar_) - 1), TRUE, &info);
        roots_.emplace_back(popup, &root);
    }
    SetMenu(window_, bar_);
    DrawMenuBar(window_);
    form->SetClientWidth(clientwidth);
    form->SetClientHeight(clientheight);
}

HMENU TMainMenu::RootMenu(size_t root) const
{
    for (const auto& entry : roots_)
        if (entry.second == &items_.Item(root))
            return entry.first;
    return nullptr;
}

bool TMainMenu::InitPopup(HMENU menu)
{
    TMenuItem* root = nullptr;
    for (const auto& entry : roots_)
        if (entry.first == menu)
            root = entry.second;
    if (!root || !menu)
        return false;
    root->Click();
    // The menu showing is this very handle: it is emptied and filled with the entries of a menu
    // made afresh, whose submenus it takes over.
    while (GetMenuItemCount(menu) > 0)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    tmenuhandle fresh = root->BuildPopup();
    const int count = GetMenuItemCount(fresh.get());
    for (int i = 0; i < count; ++i) {
        char text[1024] = {};
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof(text) - 1;
        if (!GetMenuItemInfoA(fresh.get(), static_cast<UINT>(i), TRUE, &info))
            continue;
        if (info.fType & MFT_OWNERDRAW) {
            // Owner-drawn entries carry the command id as their data and have no text.
            info.fMask &= ~static_cast<UINT>(MIIM_STRING);
        }
        InsertMenuItemA(menu, static_cast<UINT>(i), TRUE, &info);
    }
    // The submenus now belong to `menu`: they are taken out of the fresh one before it goes.
    while (GetMenuItemCount(fresh.get()) > 0)
        RemoveMenu(fresh.get(), 0, MF_BYPOSITION);
    return true;
}
