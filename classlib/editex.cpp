/*
 * Subclasses the edit window that TEdit makes, so that a one-line field can paint its background
 * bitmap behind its text and take line breaks out of its text. HandleCreated stores the object in
 * a window property and swaps in SubclassProc. From then on every message goes through WndProc,
 * which passes what it does not handle to the saved procedure through CallDefault. When the field
 * is transparent, erasing copies the bitmap, and painting has the control draw into an off-screen
 * bitmap over that background before copying the result to the screen. Unsubclass undoes the swap
 * on WM_NCDESTROY or in the destructor, whichever comes first.
 */
#include "editex.h"

#include "application.h"

#include <cwchar>
#include <string>

namespace {

// The window property that leads from the edit window back to its teditex: set in HandleCreated,
// read in SubclassProc and removed in Unsubclass.
const char kSelfProperty[] = "velmor.editex";

}  // namespace

teditex::teditex(std::string name, int left, int top, int width, int height)
    : TEdit(std::move(name), left, top, width, height)
{
}

teditex::~teditex()
{
    // The window outlives this part of the object by a moment (the base destroys it): it must
    // not call back into it meanwhile.
    Unsubclass();
}

DWORD teditex::Style() const
{
    // A one-line multi-line field refuses text of more lines than it shows unless it may scroll
    // down: with that, pasted lines arrive and are joined.
    DWORD style = ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_TABSTOP;
    // Left alignment is the edit control's default, so it adds no style bit.
    switch (AlignText) {
    case talignment::leftjustify:
        break;
    case talignment::rightjustify:
        style |= ES_RIGHT;
        break;
    case talignment::center:
        style |= ES_CENTER;
        break;
    }
    return style;
}

void teditex::HandleCreated()
{
    TEdit::HandleCreated();
    // The property is set before the procedure is swapped, so the first message that reaches
    // SubclassProc already finds the object.
    SetPropA(Handle(), kSelfProperty, reinterpret_cast<HANDLE>(this));
    // The previous procedure is kept so that CallDefault and Unsubclass can hand messages back to
    // it.
    oldproc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&teditex::SubclassProc)));
    // A font chosen through SetFont before the window existed is applied now, without a redraw.
    if (font_)
        SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

void teditex::Unsubclass()
{
    HWND h = Handle();
    // Runs at most once per window: oldproc_ is cleared at the end, so whichever comes later, the
    // WM_NCDESTROY path or the destructor, returns here.
    if (!h || !oldproc_)
        return;
    // The procedure goes back before the property is removed, so SubclassProc is no longer called
    // once its lookup would fail.
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldproc_));
    RemovePropA(h, kSelfProperty);
    oldproc_ = nullptr;
}

LRESULT CALLBACK teditex::SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* self = reinterpret_cast<teditex*>(GetPropA(window, kSelfProperty));
    // A message that arrives without the property goes to the default window procedure and never
    // reaches an object.
    if (!self)
        return DefWindowProcA(window, message, wparam, lparam);
    LRESULT result = 0;
    GuardHandler([&] { result = self->WndProc(message, wparam, lparam); });
    return result;
}

LRESULT teditex::CallDefault(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Until Unsubclass runs, this is the edit control's own procedure, saved at subclassing.
    return oldproc_ ? CallWindowProcA(oldproc_, Handle(), message, wparam, lparam)
                    : DefWindowProcA(Handle(), message, wparam, lparam);
}

LRESULT teditex::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    // The window's last message. The saved procedure and the handle are taken before Unsubclass
    // clears oldproc_, so the edit control still gets its own WM_NCDESTROY.
    case WM_NCDESTROY: {
        WNDPROC old = oldproc_;
        HWND h = Handle();
        Unsubclass();
        return old ? CallWindowProcA(old, h, message, wparam, lparam) : DefWindowProcA(h, message, wparam, lparam);
    }
    case WM_GETDLGCODE:
        // Enter and Esc belong to the field, not to the form's dialog keys.
        return CallDefault(message, wparam, lparam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (OnKeyDown) {
            // The handler gets a copy of the key code, and only a 0 written into it changes what
            // follows.
            WORD key = static_cast<WORD>(wparam);
            OnKeyDown(*this, key, KeyboardShiftState());
            if (key == 0) {
                // The character the key makes is not wanted either.
                swallowchar_ = wparam == VK_RETURN || wparam == VK_ESCAPE;
                return 0;
            }
        }
        break;
    case WM_CHAR:
        // Set only after Enter or Esc was kept from the field, and cleared at the next character
        // in any case, so only that key's one character is dropped. Example: Enter set to 0 in
        // OnKeyDown means the '\r' that follows returns 0 here.
        if (swallowchar_) {
            swallowchar_ = false;
            if (wparam == '\r' || wparam == '\n' || wparam == 0x1B)
                return 0;
        }
        break;
    default:
        break;
    }
    // An opaque field leaves every message to the edit control.
    if (!transparent_)
        return CallDefault(message, wparam, lparam);
    switch (message) {
    // Copies the background bitmap instead of filling with a brush; returning 1 tells the system
    // that the background is done.
    case WM_ERASEBKGND:
        DrawBackground(reinterpret_cast<HDC>(wparam));
        return 1;
    case WM_PAINT: {
        // While PaintTransparent has the control draw into its memory context, a WM_PAINT that
        // arrives here goes to the control and does not start a second off-screen paint.
        if (repainting_)
            break;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        PaintTransparent(dc);
        EndPaint(Handle(), &ps);
        return 0;
    }
    // Moving, resizing or a colour change alters what lies under the field, so the whole field is
    // redrawn after the control has handled the message.
    case WM_MOVE:
    case WM_SIZE:
    case WM_SYSCOLORCHANGE: {
        const LRESULT result = CallDefault(message, wparam, lparam);
        InvalidateRect(Handle(), nullptr, TRUE);
        return result;
    }
    default:
        break;
    }
    return CallDefault(message, wparam, lparam);
}

POINT teditex::BorderOffset() const
{
    RECT window{};
    GetWindowRect(Handle(), &window);
    POINT origin{0, 0};
    ClientToScreen(Handle(), &origin);
    // Example: a window at screen x 100 whose client origin maps to x 102 gives an x offset of 2,
    // the width of the left border.
    return POINT{origin.x - window.left, origin.y - window.top};
}

void teditex::DrawBackground(HDC dc)
{
    RECT client{};
    GetClientRect(Handle(), &client);
    // With no picture, the field falls back to the system's window colour.
    if (background_.GetEmpty()) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
        return;
    }
    const POINT border = BorderOffset();
    // The bitmap covers the whole window, border included, so reading starts at the border offset
    // to line up with the client's top-left corner.
    BitBlt(dc, 0, 0, client.right + 1, client.bottom + 1, background_.Canvas().Handle(), border.x, border.y, SRCCOPY);
}

void teditex::PaintTransparent(HDC target)
{
    RECT client{};
    GetClientRect(Handle(), &client);
    // One pixel larger than the client: the field's own painting may touch its last row and column.
    if (offscreen_.GetWidth() != client.right + 1 || offscreen_.GetHeight() != client.bottom + 1)
        offscreen_.SetSize(client.right + 1, client.bottom + 1);
    HDC work = offscreen_.Canvas().Handle();
    // With no context to draw into, nothing is painted and the caret is left as it is.
    if (!work)
        return;
    // The caret is hidden while drawing so that the copy to the screen does not paint over it.
    HideCaret(Handle());
    DrawBackground(work);
    repainting_ = true;
    // The control takes the context in wparam as the one to paint into, so its text lands on top
    // of the background already drawn there.
    CallDefault(WM_PAINT, reinterpret_cast<WPARAM>(work), 0);
    repainting_ = false;
    // Only the client size goes to the screen; the extra row and column stay off-screen.
    BitBlt(target, 0, 0, client.right, client.bottom, work, 0, 0, SRCCOPY);
    ShowCaret(Handle());
}

void teditex::Repaint()
{
    if (!Handle())
        return;
    if (!transparent_) {
        InvalidateRect(Handle(), nullptr, TRUE);
        return;
    }
    // A transparent field is painted at once through a window context and then validated, so a
    // pending WM_PAINT does not draw it a second time.
    HDC dc = GetDC(Handle());
    if (!dc)
        return;
    PaintTransparent(dc);
    ReleaseDC(Handle(), dc);
    ValidateRect(Handle(), nullptr);
}

void teditex::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    // Invalidated with erasing, because switching the mode changes the background as well.
    if (Handle())
        InvalidateRect(Handle(), nullptr, TRUE);
}

bool teditex::ColorMessage(HDC dc, LRESULT& result)
{
    if (!transparent_)
        return false;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    // A null brush keeps the parent from filling over the background the field has already drawn.
    result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    return true;
}

int teditex::Left() const
{
    RECT r{};
    // The window rectangle is mapped from screen coordinates into the parent's client coordinates.
    GetWindowRect(Handle(), &r);
    MapWindowPoints(nullptr, GetParent(Handle()), reinterpret_cast<POINT*>(&r), 2);
    return r.left;
}

int teditex::Top() const
{
    RECT r{};
    GetWindowRect(Handle(), &r);
    MapWindowPoints(nullptr, GetParent(Handle()), reinterpret_cast<POINT*>(&r), 2);
    return r.top;
}

int teditex::Width() const
{
    RECT r{};
    GetWindowRect(Handle(), &r);
    // Width and height include the border, as the window rectangle does.
    return r.right - r.left;
}

int teditex::Height() const
{
    RECT r{};
    GetWindowRect(Handle(), &r);
    return r.bottom - r.top;
}

void teditex::SetBounds(int left, int top, int width, int height)
{
    // Without a window the call does nothing, and the bounds are not stored. The field is redrawn
    // only when it is visible.
    if (Handle())
        MoveWindow(Handle(), left, top, width, height, IsWindowVisible(Handle()) ? TRUE : FALSE);
}

void teditex::SetFont(const std::string& name, int height)
{
    TFont record;
    record.name = name;
    record.height = height;
    tfonthandle made(CreateFontOf(record));
    // When the font cannot be made, the field keeps its current font.
    if (!made)
        return;
    if (Handle())
        SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(made.get()), TRUE);
    // The old font goes only once the field no longer uses it.
    font_ = std::move(made);
}

void teditex::RemoveLineBreaks()
{
    HWND h = Handle();
    // Works on the wide text, so that the character positions from EM_GETSEL match the indices
    // used here.
    const int length = GetWindowTextLengthW(h);
    if (length <= 0)
        return;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(h, &text[0], length + 1);
    // The length is an upper bound, so the text is cut to what was actually copied.
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    if (text.find_first_of(L"\r\n") == std::wstring::npos)
        return;
    DWORD start = 0, end = 0;
    SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::wstring kept;
    kept.reserve(text.size());
    size_t caret = 0;
    // Example: for "ab\r\ncd" with the selection end at 4 (before c), only a and b stand before 4,
    // so the caret lands at 2, between b and c in "abcd".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' || text[i] == L'\n')
            continue;
        kept += text[i];
        // The caret moves back by the breaks that stood before it.
        if (i < end)
            ++caret;
    }
    // Setting the text raises another EN_CHANGE, which Notify passes over through changing_.
    SetWindowTextW(h, kept.c_str());
    // The selection collapses to a single caret position.
    SendMessageW(h, EM_SETSEL, caret, caret);
}

void teditex::Notify(WORD code)
{
    if (code == EN_CHANGE) {
        // Taking the breaks out changes the text again: that change is part of this one.
        if (changing_)
            return;
        changing_ = true;
        RemoveLineBreaks();
        changing_ = false;
        // The text has just changed, so a transparent field is redrawn over its background at
        // once.
        if (transparent_)
            Repaint();
    }
    // The nested EN_CHANGE returned above, so the base sees a single EN_CHANGE for the edit and
    // the removal of the breaks together.
    TEdit::Notify(code);
}
