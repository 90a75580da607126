// Pop-up menus and their items: captions, visibility, enabled and checked states, submenus and
// owner drawing. The system menu is rebuilt from the items every time the menu opens.
#pragma once

#include "component.h"
#include "core/handles.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

class TMenuItem {
public:
    explicit TMenuItem(std::string caption = {}, std::string name = {});
    virtual ~TMenuItem();
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    std::string Name;
    std::string Caption;  // "-" is a separator
    std::string Hint;
    bool Visible = true;
    bool Enabled = true;
    bool Checked = false;
    bool OwnerDraw = false;
    int Tag = 0;
    // A key that clicks the item while its form has the focus: a virtual key with ssShift, ssCtrl
    // and ssAlt of TShiftState (0 = none).
    WORD ShortCutKey = 0;
    unsigned ShortCutShift = 0;
    std::function<void(TMenuItem&)> OnClick;

    bool IsSeparator() const { return Caption == "-"; }
    // Runs OnClick (a hidden or disabled item is clicked from code all the same).
    virtual void Click();

    // The command id the system reports for this item (unique while the item lives).
    UINT Command() const { return command_; }

    TMenuItem* Parent() const { return parent_; }
    size_t Count() const { return items_.size(); }
    TMenuItem& Item(size_t i) const { return *items_[i]; }
    int IndexOf(const TMenuItem* item) const;
    TMenuItem& Add(std::unique_ptr<TMenuItem> item);
    TMenuItem& Add(const std::string& caption, const std::string& name = {});
    TMenuItem& Insert(size_t index, std::unique_ptr<TMenuItem> item);
    void Delete(size_t index);
    // Takes the item out of this one's children (null for an index outside them).
    std::unique_ptr<TMenuItem> Extract(size_t index);
    void Clear();
    // Depth-first search of this item's tree (the item itself included).
    TMenuItem* FindCommand(UINT command);
    TMenuItem* Find(const std::string& name);
    // The enabled item of this tree whose short cut is the key with that shift state.
    TMenuItem* FindShortCut(WORD key, unsigned shift);
    // The short cut as the menu shows it after the caption ("Ctrl+Q"); "" for none.
    std::string ShortCutText() const;

    // Builds the system menu of this item's visible children.
    tmenuhandle BuildPopup() const;

private:
    UINT command_;
    TMenuItem* parent_ = nullptr;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(std::string name = {});

    TMenuItem& Items() { return items_; }
    const TMenuItem& Items() const { return items_; }

    // Called before the menu opens, every time.
    std::function<void(TPopupMenu&)> OnPopup;

    // Opens the menu at the screen point for the window (whose procedure receives the owner-draw
    // messages) and clicks the chosen item once the menu has closed.
    void Popup(TForm& owner, int x, int y);
    // The item the last Popup chose, or null.
    TMenuItem* LastChosen() const { return lastchosen_; }
    // While a menu's chosen item is being clicked: makes the form the foreground window again
    // once the click is over and the messages in hand are done (a window opened from a menu
    // otherwise loses the foreground as the menu's end is handled). Otherwise nothing.
    static void ActivateAfterCommand(TForm& form);

private:
    TMenuItem items_;
    TMenuItem* lastchosen_ = nullptr;
};
