// A list box: a child window holding lines of text, one selectable at a time.
#pragma once

#include "controls.h"

#include <string>
#include <vector>

class TListBox : public TControl {
public:
    using TControl::TControl;
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Item(int i) const { return items_[static_cast<size_t>(i)]; }
    void AddItem(const std::string& text);
    void Clear();
    // -1: nothing selected.
    int ItemIndex() const;
    void SetItemIndex(int index);

protected:
    const char* ClassName() const override { return "LISTBOX"; }
    DWORD Style() const override { return LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER; }
    void HandleCreated() override;

private:
    std::vector<std::string> items_;
    int index_ = -1;
};
