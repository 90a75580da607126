// A list box: a column of text lines of a fixed item height, one of which may be selected.
#pragma once

#include "controls.h"

#include <string>
#include <vector>

class TListBox : public TControl {
public:
    using TControl::TControl;
    // The height of every line in pixels (0: the system's); set before the window is made.
    int ItemHeight = 0;
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Item(int i) const { return items_[static_cast<size_t>(i)]; }
    // Appends a line; its index.
    int AddItem(const std::string& text);
    void Clear();
    // -1: nothing selected.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The index of the first line shown.
    int TopIndex() const;
    std::function<void(TListBox&)> OnClick;
    void Notify(WORD code) override;

protected:
    const char* ClassName() const override { return "LISTBOX"; }
    DWORD Style() const override { return LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP; }
    DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
    void HandleCreated() override;

private:
    std::vector<std::string> items_;
    int index_ = -1;
};
