/*
 * Subclasses a memo's edit window so that its keys reach the memo object first. HandleCreated
 * stores the object in a window property and swaps in MemoWindowProc, which finds the object
 * through that property and passes every message on to the saved procedure. The lines live in the
 * object, and each change rebuilds the text joined by CRLF and sends it to the window when one
 * exists. The original procedure is put back at WM_NCDESTROY or in the destructor, whichever comes
 * first.
 */
#include "memo.h"

namespace {

const char* const kMemoProperty = "velmor.memo";

}  // namespace

LRESULT CALLBACK MemoWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* memo = static_cast<TMemo*>(GetPropA(hwnd, kMemoProperty));
    const bool wide = IsWindowUnicode(hwnd) != FALSE;
    // With no property the window is already unhooked, so the default procedure of the matching
    // character set handles the message.
    if (!memo)
        return wide ? DefWindowProcW(hwnd, message, wparam, lparam) : DefWindowProcA(hwnd, message, wparam, lparam);
    const WNDPROC old = memo->oldproc_;
    switch (message) {
    case WM_GETDLGCODE:
        // Enter and Esc come to the field (and so to OnKeyDown) rather than to the dialog keys.
        if (lparam) {
            const MSG* msg = reinterpret_cast<const MSG*>(lparam);
            if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
                return DLGC_WANTMESSAGE;
        }
        break;
    case WM_KEYDOWN:
        if (memo->OnKeyDown) {
            WORD key = static_cast<WORD>(wparam);
            memo->OnKeyDown(key);
            // A handler that sets the key to 0 has consumed it, and the edit control never sees
            // it.
            if (key == 0)
                return 0;
        }
        break;
    case WM_CHAR:
        // A read-only field beeps at Enter and Esc; they were the form's.
        if (wparam == '\r' || wparam == 27)
            return 0;
        break;
    case WM_NCDESTROY:
        // This is the last message the window gets: the property and the procedure are restored
        // before it is passed on to the old procedure.
        RemovePropA(hwnd, kMemoProperty);
        if (wide)
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        else
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        break;
    default:
        break;
    }
    return wide ? CallWindowProcW(old, hwnd, message, wparam, lparam) : CallWindowProcA(old, hwnd, message, wparam, lparam);
}

TMemo::~TMemo()
{
    // The window goes with the control (after this object): it gets its own procedure back, so
    // that nothing on its way out calls into this object.
    if (Handle() && oldproc_) {
        RemovePropA(Handle(), kMemoProperty);
        if (IsWindowUnicode(Handle()))
            SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldproc_));
        else
            SetWindowLongPtrA(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldproc_));
    }
}

void TMemo::HandleCreated()
{
    SetPropA(Handle(), kMemoProperty, this);
    if (IsWindowUnicode(Handle()))
        oldproc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MemoWindowProc)));
    else
        oldproc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MemoWindowProc)));
    Refresh();
}

void TMemo::SetLines(const std::vector<std::string>& lines)
{
    lines_ = lines;
    Refresh();
}

void TMemo::AddLine(const std::string& line)
{
    lines_.push_back(line);
    Refresh();
}

void TMemo::InsertLine(size_t index, const std::string& line)
{
    // An index past the end appends, so 9 with four lines inserts at 4.
    if (index > lines_.size())
        index = lines_.size();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), line);
    Refresh();
}

void TMemo::Clear()
{
    lines_.clear();
    Refresh();
}

std::string TMemo::Text() const
{
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines_[i];
    }
    return text;
}

void TMemo::Refresh()
{
    // caption_ holds the joined text, so it is current even before the window exists.
    caption_ = Text();
    if (Handle())
        SendText(WM_SETTEXT, 0, caption_);
}
