/*
 * Keeps the lines and the selection in the object and mirrors them into the list box window when
 * one exists. HandleCreated replays both once the window is made, so changes made before creation
 * are not lost.
 */
#include "listbox.h"

int TListBox::AddItem(const std::string& text)
{
    items_.push_back(text);
    if (Handle())
        SendText(LB_ADDSTRING, 0, text);
    return Count() - 1;
}

void TListBox::Clear()
{
    items_.clear();
    index_ = -1;
    if (Handle())
        SendMessageA(Handle(), LB_RESETCONTENT, 0, 0);
}

int TListBox::ItemIndex() const
{
    // Before the window exists, the stored index is the selection.
    if (!Handle())
        return index_;
    const LRESULT i = SendMessageA(Handle(), LB_GETCURSEL, 0, 0);
    return i == LB_ERR ? -1 : static_cast<int>(i);
}

void TListBox::SetItemIndex(int index)
{
    // An index out of range, such as 5 with three lines, becomes -1, which clears the selection.
    index_ = index >= 0 && index < Count() ? index : -1;
    if (Handle())
        SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

int TListBox::TopIndex() const
{
    if (!Handle())
        return 0;
    return static_cast<int>(SendMessageA(Handle(), LB_GETTOPINDEX, 0, 0));
}

void TListBox::HandleCreated()
{
    if (ItemHeight > 0)
        SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, MAKELPARAM(ItemHeight, 0));
    for (const std::string& item : items_)
        SendText(LB_ADDSTRING, 0, item);
    SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

void TListBox::Notify(WORD code)
{
    if (code == LBN_SELCHANGE && OnClick)
        OnClick(*this);
}
