#include "menu.h"

#include "application.h"
#include "form.h"

#include "core/scopeexit.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Command ids of menu items: 16 bits in WM_COMMAND, above the ids the dialog keys use (IDOK,
// IDCANCEL ...). Ids are handed out in a ring, skipping those still held, and given back when their
// item is freed; so a freed id is taken again only a full turn later (a late WM_COMMAND of a freed
// item finds nothing rather than another item), and menus rebuilt at every opening never give a new
// item the id of a living one.
constexpr UINT kFirstCommand = 100;
constexpr UINT kCommandCount = 0xFFFF - kFirstCommand;

std::mutex commandlock;
std::vector<bool>& HeldCommands()
{
    static std::vector<bool> held(kCommandCount, false);
    return held;
}
UINT nextcommand = 0;
UINT heldcount = 0;

UINT TakeCommand()
{
    std::lock_guard<std::mutex> lock(commandlock);
    std::vector<bool>& held = HeldCommands();
    if (heldcount >= kCommandCount)
        throw std::length_error("too many menu items");
    while (held[nextcommand])
        nextcommand = (nextcommand + 1) % kCommandCount;
    const UINT taken = nextcommand;
    held[taken] = true;
    ++heldcount;
    nextcommand = (nextcommand + 1) % kCommandCount;
    return kFirstCommand + taken;
}

void GiveBackCommand(UINT command)
{
    std::lock_guard<std::mutex> lock(commandlock);
    std::vector<bool>& held = HeldCommands();
    const UINT index = command - kFirstCommand;
    if (command >= kFirstCommand && index < kCommandCount && held[index]) {
        held[index] = false;
        --heldcount;
    }
}

}  // namespace

TMenuItem::TMenuItem(std::string caption, std::string name)
    : Name(std::move(name)), Caption(std::move(caption)), command_(TakeCommand())
{
}

TMenuItem::~TMenuItem()
{
    // The children first, so that a tree gives back all of its ids.
    items_.clear();
    GiveBackCommand(command_);
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(*this);
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

TMenuItem& TMenuItem::Add(std::unique_ptr<TMenuItem> item)
{
    return Insert(items_.size(), std::move(item));
}

TMenuItem& TMenuItem::Add(const std::string& caption, const std::string& name)
{
    return Add(std::make_unique<TMenuItem>(caption, name));
}

TMenuItem& TMenuItem::Insert(size_t index, std::unique_ptr<TMenuItem> item)
{
    if (index > items_.size())
        index = items_.size();
    item->parent_ = this;
    TMenuItem& ref = *item;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return ref;
}

void TMenuItem::Delete(size_t index)
{
    if (index < items_.size())
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::unique_ptr<TMenuItem> TMenuItem::Extract(size_t index)
{
    if (index >= items_.size())
        return nullptr;
    std::unique_ptr<TMenuItem> item = std::move(items_[index]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    item->parent_ = nullptr;
    return item;
}

void TMenuItem::Clear()
{
    items_.clear();
}

TMenuItem* TMenuItem::FindCommand(UINT command)
{
    if (command_ == command)
        return this;
    for (auto& item : items_)
        if (TMenuItem* found = item->FindCommand(command))
            return found;
    return nullptr;
}

TMenuItem* TMenuItem::Find(const std::string& name)
{
    if (!name.empty() && Name == name)
        return this;
    for (auto& item : items_)
        if (TMenuItem* found = item->Find(name))
            return found;
    return nullptr;
}

TMenuItem* TMenuItem::FindShortCut(WORD key, unsigned shift)
{
    if (ShortCutKey != 0 && ShortCutKey == key && ShortCutShift == shift && Enabled)
        return this;
    for (auto& item : items_)
        if (TMenuItem* found = item->FindShortCut(key, shift))
            return found;
    return nullptr;
}

std::string TMenuItem::ShortCutText() const
{
    if (ShortCutKey == 0)
        return std::string();
    std::string text;
    if (ShortCutShift & ssShift)
        text += "Shift+";
    if (ShortCutShift & ssCtrl)
        text += "Ctrl+";
    if (ShortCutShift & ssAlt)
        text += "Alt+";
    if ((ShortCutKey >= 'A' && ShortCutKey <= 'Z') || (ShortCutKey >= '0' && ShortCutKey <= '9')) {
        text += static_cast<char>(ShortCutKey);
    } else {
        char name[64] = {};
        const UINT scan = MapVirtualKeyA(ShortCutKey, MAPVK_VK_TO_VSC);
        if (GetKeyNameTextA(static_cast<LONG>(scan << 16), name, sizeof(name)) > 0)
            text += name;
        else
            text += "#" + std::to_string(ShortCutKey);
    }
    return text;
}

tmenuhandle TMenuItem::BuildPopup() const
{
    tmenuhandle owned(CreatePopupMenu());
    const HMENU menu = owned.get();
    for (const auto& item : items_) {
        if (!item->Visible)
            continue;
        UINT flags = 0;
        UINT_PTR id = item->Command();
        HMENU sub = nullptr;
        if (item->Count() > 0) {
            sub = item->BuildPopup().release();  // the menu takes its submenu over
            flags |= MF_POPUP;
            id = reinterpret_cast<UINT_PTR>(sub);
        }
        if (!item->Enabled)
            flags |= MF_GRAYED;
        if (item->Checked)
            flags |= MF_CHECKED;
        if (item->OwnerDraw) {
            // The item data carries the command id, so that the owner finds the item also for
            // submenu roots, whose system id is the submenu's handle.
            AppendMenuA(menu, flags | MF_OWNERDRAW, id, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(item->Command())));
        } else if (item->IsSeparator() && !sub) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            const std::string shortcut = item->ShortCutText();
            const std::string text = shortcut.empty() ? item->Caption : item->Caption + "\t" + shortcut;
            AppendMenuA(menu, flags | MF_STRING, id, text.c_str());
        }
        // Every entry carries its item's command id, also submenu roots (for hints and drawing).
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_DATA;
        info.dwItemData = item->Command();
        SetMenuItemInfoA(menu, static_cast<UINT>(GetMenuItemCount(menu) - 1), TRUE, &info);
    }
    return owned;
}

namespace {

// How deep menu clicks are nested, and the forms (by serial) to activate once they are over.
int commanding = 0;
std::vector<unsigned> toactivate;

}  // namespace

TPopupMenu::TPopupMenu(std::string name) : TComponent(std::move(name))
{
}

void TPopupMenu::ActivateAfterCommand(TForm& form)
{
    if (commanding > 0)
        toactivate.push_back(form.Serial());
}

void TPopupMenu::Popup(TForm& owner, int x, int y)
{
    lastchosen_ = nullptr;
    if (OnPopup)
        OnPopup(*this);
    tmenuhandle menu = items_.BuildPopup();
    // The owner must be the foreground window or the menu does not close when clicked elsewhere.
    SetForegroundWindow(owner.Handle());
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN,
                                                         x, y, 0, owner.Handle(), nullptr));
    PostMessageA(owner.Handle(), WM_NULL, 0, 0);
    menu.reset();
    Application().CheckExit();
    if (chosen == 0)
        return;
    lastchosen_ = items_.FindCommand(chosen);
    if (lastchosen_ && lastchosen_ != &items_) {
        // A window the click opens is activated after the click and after what the menu's caller
        // does once the menu is closed (it may restack the windows, which takes the foreground
        // away under some window systems): by a message, handled when all that is done.
        ++commanding;
        const tscopeexit command([] {
            if (--commanding > 0)
                return;
            for (unsigned serial : toactivate)
                Application().ActivateLater(serial);
            toactivate.clear();
        });
        lastchosen_->Click();
    }
}
