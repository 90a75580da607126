/*
 * Controls keep position, caption, state and items in fields until they have a window. They make
 * their child window only when their owner is a form that already has one, on adoption or through
 * CreateHandle. CreateHandle uses the subclass's class name and styles, in wide text when a code
 * page is set, then gives the window the form's font and calls HandleCreated so subclasses push
 * their stored state into it. Setters update the field and forward to any window, getters read
 * from the window when it exists, and Notify turns command codes into the On callbacks.
 */
#include "controls.h"

#include "application.h"
#include "form.h"
#include "core/codepage.h"

TControl::TControl(std::string name, int left, int top, int width, int height)
    : TComponent(std::move(name)), left_(left), top_(top), width_(width), height_(height)
{
}

TControl::~TControl()
{
    if (handle_)
        DestroyWindow(handle_);
}

TForm* TControl::Form() const
{
    return dynamic_cast<TForm*>(Owner());
}

void TControl::Adopted()
{
    // The control creates its window now only if the owning form already has one.
    if (TForm* form = Form())
        if (form->Handle())
            CreateHandle();
}

void TControl::CreateHandle()
{
    TForm* form = Form();
    // Nothing happens when the window exists or the form has none; a parent control set by
    // SetParent must already have its own window.
    if (handle_ || !form || !form->Handle())
        return;
    HWND parent = parent_ ? parent_->Handle() : form->Handle();
    if (!parent)
        return;
    DWORD style = WS_CHILD | Style();
    if (visible_)
        style |= WS_VISIBLE;
    if (!enabled_)
        style |= WS_DISABLED;
    // A drop-down list's window height includes its open list.
    const int height = std::string(ClassName()) == "COMBOBOX" ? height_ + 200 : height_;
    // A nonzero TextCodePage sends class name and caption as wide text, so characters of that code
    // page display whatever the system's code page.
    if (const unsigned codepage = TextCodePage()) {
        const std::u16string classname = CodePageToWide(ClassName(), 0);
        const std::u16string caption = CodePageToWide(caption_, codepage);
        handle_ = CreateWindowExW(ExStyle(), reinterpret_cast<const wchar_t*>(classname.c_str()),
                                  reinterpret_cast<const wchar_t*>(caption.c_str()), style, left_, top_, width_,
                                  height, parent, nullptr, Application().Instance(), nullptr);
    } else {
        handle_ = CreateWindowExA(ExStyle(), ClassName(), caption_.c_str(), style, left_, top_, width_, height,
                                  parent, nullptr, Application().Instance(), nullptr);
    }
    // On failure handle_ stays null and neither font nor HandleCreated is applied.
    if (!handle_)
        return;
    if (HFONT font = form->ControlFont())
        SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HandleCreated();
}

void TControl::SetParent(TControl* parent)
{
    parent_ = parent;
    if (!handle_)
        return;
    // A live window is moved at once, to the parent control's window or, for a null parent, to the
    // form's.
    HWND holder = parent_ ? parent_->Handle() : (Form() ? Form()->Handle() : nullptr);
    if (holder)
        ::SetParent(handle_, holder);
}

const std::string& TControl::Caption() const
{
    return caption_;
}

void TControl::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (handle_)
        SendText(WM_SETTEXT, 0, caption);
}

LRESULT TControl::SendText(UINT message, WPARAM wparam, const std::string& text) const
{
    // Text goes as wide characters converted from the code page when one is set, otherwise as the
    // bytes given.
    if (const unsigned codepage = TextCodePage()) {
        const std::u16string wide = CodePageToWide(text, codepage);
        return SendMessageW(handle_, message, wparam, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    return SendMessageA(handle_, message, wparam, reinterpret_cast<LPARAM>(text.c_str()));
}

void TControl::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (handle_)
        EnableWindow(handle_, enabled);
}

void TControl::SetVisible(bool visible)
{
    visible_ = visible;
    // SW_SHOWNA shows the window without activating it.
    if (handle_)
        ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

void TButton::Click()
{
    if (OnClick)
        OnClick(*this);
    // A nonzero ModalResult is handed to the form after OnClick has run.
    if (ModalResult != 0)
        if (TForm* form = Form())
            form->SetModalResult(ModalResult);
}

void TButton::Notify(WORD code)
{
    if (code == BN_CLICKED)
        Click();
}

bool TCheckBox::Checked() const
{
    // With a window the check state comes from it; otherwise the stored value is returned.
    return Handle() ? SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED : checked_;
}

void TCheckBox::SetChecked(bool checked)
{
    checked_ = checked;
    if (Handle())
        SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::HandleCreated()
{
    // Applies the state that was set before the window existed.
    SetChecked(checked_);
}

void TCheckBox::Notify(WORD code)
{
    if (code == BN_CLICKED && OnClick)
        OnClick(*this);
}

std::string TEdit::Text() const
{
    // Without a window the caption holds the text.
    if (!Handle())
        return caption_;
    const int n = GetWindowTextLengthA(Handle());
    // There is one extra byte for the terminator. A failed read returns an empty string.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    const int got = GetWindowTextA(Handle(), &text[0], n + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

void TEdit::SetText(const std::string& text)
{
    SetCaption(text);
}

void TEdit::HandleCreated()
{
    // A zero PasswordChar leaves normal echo.
    if (PasswordChar)
        SendMessageA(Handle(), EM_SETPASSWORDCHAR, static_cast<WPARAM>(static_cast<unsigned char>(PasswordChar)), 0);
}

void TEdit::Notify(WORD code)
{
    if (code == EN_CHANGE && OnChange)
        OnChange(*this);
    else if (code == EN_KILLFOCUS && OnExit)
        OnExit(*this);
}

void TComboBox::AddItem(const std::string& text)
{
    items_.push_back(text);
    if (Handle())
        SendText(CB_ADDSTRING, 0, text);
}

void TComboBox::Clear()
{
    items_.clear();
    index_ = -1;
    if (Handle())
        SendMessageA(Handle(), CB_RESETCONTENT, 0, 0);
}

int TComboBox::ItemIndex() const
{
    if (!Handle())
        return index_;
    const LRESULT i = SendMessageA(Handle(), CB_GETCURSEL, 0, 0);
    return i == CB_ERR ? -1 : static_cast<int>(i);
}

void TComboBox::SetItemIndex(int index)
{
    // An out-of-range index, for example 5 with 3 items, is stored as -1, which clears the list's
    // selection when sent.
    index_ = index >= 0 && index < Count() ? index : -1;
    if (Handle())
        SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

void TComboBox::HandleCreated()
{
    // The new window is refilled from items_ and given the selection stored earlier.
    for (const std::string& item : items_)
        SendText(CB_ADDSTRING, 0, item);
    SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

void TComboBox::Notify(WORD code)
{
    if (code == CBN_SELCHANGE && OnChange)
        OnChange(*this);
}
