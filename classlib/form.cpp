/*
 * Runs the forms. It registers a window class for each form, creates the window with the form
 * object as its create parameter, and routes every window message through FormWindowProc to the
 * form's virtual WndProc. FormWindowProc ties the window to the object through GWLP_USERDATA from
 * WM_NCCREATE to WM_NCDESTROY, and CallWndProc counts nested handlers so that a release waits
 * until the outermost handler has returned. WndProc turns messages into the form's key, mouse,
 * paint and close events, and hands control and menu reports to the component that owns the window
 * or the menu item. ShowModal runs its own message loop, with the other forms disabled, until a
 * result is set.
 */
#include "form.h"

#include "application.h"
#include "controls.h"
#include "mainmenu.h"
#include "menu.h"

#include "core/codepage.h"
#include "core/scopeexit.h"

#include <windowsx.h>

#include <set>
#include <stdexcept>
#include <string>

// Declared ahead because FillFormClass, above the definition, stores it as the class's procedure.
LRESULT CALLBACK FormWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

TShiftState KeyboardShiftState()
{
    TShiftState s = 0;
    // GetKeyState sets the high bit for a key that is down, so a negative value means pressed. The
    // state is the one at the current message, not the hardware's.
    if (GetKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    if (GetKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    return s;
}

namespace {

TShiftState MouseShiftState(WPARAM wparam)
{
    TShiftState s = 0;
    // Buttons, Shift and Ctrl come from the message's own flags; Alt has no flag there and is read
    // from the key state.
    if (wparam & MK_SHIFT)
        s |= ssShift;
    if (wparam & MK_CONTROL)
        s |= ssCtrl;
    if (wparam & MK_LBUTTON)
        s |= ssLeft;
    if (wparam & MK_RBUTTON)
        s |= ssRight;
    if (wparam & MK_MBUTTON)
        s |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    return s;
}

std::wstring Wide(const std::string& text, unsigned codepage)
{
    const std::u16string units = CodePageToWide(text, codepage);
    // Each UTF-16 unit becomes one wchar_t, which on Windows holds the same 16 bits.
    return std::wstring(units.begin(), units.end());
}

template <class tclass, class tchar>
void FillFormClass(tclass& wc, const tchar* name)
{
    // No background brush is set, so WM_ERASEBKGND in WndProc decides what gets filled. CS_DBLCLKS
    // brings the double-click messages that WndProc turns into DblClick.
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FormWindowProc;
    wc.hInstance = Application().Instance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = Application().Icon();
    wc.hIconSm = Application().SmallIcon();
    wc.lpszClassName = name;
}

// A wide class makes wide windows: their procedure gets the wide forms of the text messages.
void RegisterFormClass(const char* name, bool wide)
{
    static std::set<std::string> registered;
    // Keyed by name alone, so the first call for a name decides whether that class is wide. The
    // name is recorded after the attempt whatever its outcome.
    if (registered.count(name))
        return;
    if (wide) {
        const std::wstring classname = Wide(name, 0);
        WNDCLASSEXW wc = {};
        FillFormClass(wc, classname.c_str());
        RegisterClassExW(&wc);
    } else {
        WNDCLASSEXA wc = {};
        FillFormClass(wc, name);
        RegisterClassExA(&wc);
    }
    registered.insert(name);
}

// The system's handling of a message, in the form the window takes its messages.
LRESULT DefaultProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return IsWindowUnicode(hwnd) ? DefWindowProcW(hwnd, message, wparam, lparam)
                                 : DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

LRESULT CALLBACK FormWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
        // WM_NCCREATE is the first message that carries the create parameter, which is the form
        // passed to CreateWindowEx. Setting handle_ here is what CreateHandle checks after
        // CreateWindowEx returns.
        auto* form = static_cast<TForm*>(cs->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        form->handle_ = hwnd;
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Messages before WM_NCCREATE, and any after the link is cleared, go to the system.
    if (!form)
        return DefaultProcedure(hwnd, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // The link is cut before the default handling so that no later message reaches the form.
        // The null handle_ also ends ShowModal's loop.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        form->handle_ = nullptr;
        return DefaultProcedure(hwnd, message, wparam, lparam);
    }
    // Once the program is ending no handler runs any more: the windows only wait to be destroyed.
    if (Application().ExitRequested())
        return DefaultProcedure(hwnd, message, wparam, lparam);
    LRESULT result = 0;
    // An exception from a handler is handed to the application instead of passing out through the
    // system, and the message then returns 0.
    try {
        result = form->CallWndProc(message, wparam, lparam);
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
    return result;
}

LRESULT TForm::CallWndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // While a handler of this form runs, the form is not freed under it: FreeForm and ReleaseForm
    // defer to this count, and a release asked for meanwhile is posted again once the outermost
    // call has returned (the object is not touched after that).
    ++handlerdepth_;
    const tscopeexit depth([this] {
        // Example: a handler that asks for a release runs at depth 1, so the release is marked
        // pending. When the count falls back to 0 here, ReleaseForm runs as the last step that
        // touches this object.
        if (--handlerdepth_ == 0 && releasepending_) {
            releasepending_ = false;
            Application().ReleaseForm(this);
        }
    });
    return WndProc(message, wparam, lparam);
}

TForm::TForm(std::string name) : TComponent(std::move(name))
{
    static unsigned next = 0;
    // Each form gets a distinct serial, counted from 1 in the order the forms were constructed.
    serial_ = ++next;
}

TForm::~TForm()
{
    // The controls' windows go before the font they use and before the form's window.
    DestroyComponents();
    controlfont_.reset();
    if (handle_) {
        // The link is cut first, so the window's destruction messages go to the system and not to
        // a form that is being destroyed.
        SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
        handle_ = nullptr;
    }
}

// A hook that can change the window's parameters; the base leaves layout's values as they are.
void TForm::CreateParams(TCreateParams& params)
{
    (void)params;
}

void TForm::Initialize()
{
    // Runs once. The caption defaults to the form's name before Layout, and the window, with its
    // controls' windows, exists before Loaded and FormCreate run.
    if (initialized_)
        return;
    initialized_ = true;
    layout.caption = Name();
    Layout();
    CreateHandle();
    Loaded();
    FormCreate();
}

void TForm::CreateHandle()
{
    // CreateParams works on a copy, so its changes apply to this window only and layout keeps its
    // own values.
    TCreateParams params = layout;
    CreateParams(params);
    RegisterFormClass(WindowClassName(), WideWindow());
    // The layout gives the client size, and AdjustWindowRectEx grows it to the outer size.
    // Example: a 300x200 client with a 3-pixel frame on each side and a 20-pixel caption becomes
    // {-3,-23,303,203}, which is 306x226.
    RECT r = {0, 0, params.clientwidth, params.clientheight};
    AdjustWindowRectEx(&r, params.style & ~WS_VISIBLE, FALSE, params.exstyle);
    // A form with no parent of its own is owned by the application's window.
    HWND parent = params.parent ? params.parent : Application().Handle();
    // Visibility is set through Show, so that the show notification runs.
    SetLastError(0);
    if (WideWindow()) {
        // The caption's code page is kept in layout, so Caption and SetCaption later convert with
        // the same one.
        layout.codepage = params.codepage;
        CreateWindowExW(params.exstyle, Wide(WindowClassName(), 0).c_str(),
                        Wide(params.caption, params.codepage).c_str(), params.style & ~WS_VISIBLE, params.left,
                        params.top, r.right - r.left, r.bottom - r.top, parent, nullptr, Application().Instance(),
                        this);
    } else {
        CreateWindowExA(params.exstyle, WindowClassName(), params.caption.c_str(), params.style & ~WS_VISIBLE,
                        params.left, params.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                        Application().Instance(), this);
    }
    // handle_ is set only in FormWindowProc at WM_NCCREATE, so a null value means creation never
    // got that far.
    if (!handle_) {
        // What the system said (0 under wine when the session's desktop has no display driver).
        const DWORD error = GetLastError();
        throw std::runtime_error("cannot create the window " + Name() + " (error " + std::to_string(error) + ")");
    }
    // Controls made before the window get their windows now, in the order they were added.
    for (size_t i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(Component(i)))
            control->CreateHandle();
}

HFONT TForm::ControlFont()
{
    // Made from layout.font on first use and kept until the form is destroyed.
    if (!controlfont_)
        controlfont_.reset(CreateFontOf(layout.font));
    return controlfont_.get();
}

bool TForm::HasControls() const
{
    for (size_t i = 0; i < ComponentCount(); ++i)
        if (dynamic_cast<TControl*>(Component(i)))
            return true;
    return false;
}

TControl* TForm::FirstTabControl() const
{
    TControl* first = nullptr;
    // Only controls that have a window, are enabled and visible and carry WS_TABSTOP take part. On
    // equal TabOrder the earliest added control wins, since only a strictly smaller order replaces
    // it.
    for (size_t i = 0; i < ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(Component(i));
        if (!control || !control->Handle() || !control->Enabled() || !control->Visible())
            continue;
        if (!(GetWindowLongA(control->Handle(), GWL_STYLE) & WS_TABSTOP))
            continue;
        if (!first || control->TabOrder < first->TabOrder)
            first = control;
    }
    return first;
}

TButton* TForm::FindDialogButton(bool cancel) const
{
    // The first added button that is enabled, visible and carries the flag wins; a button with
    // both flags answers both Enter and Esc.
    for (size_t i = 0; i < ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(Component(i)))
            if ((cancel ? button->Cancel : button->Default) && button->Enabled() && button->Visible())
                return button;
    return nullptr;
}

int TForm::ShowModal()
{
    modalresult_ = 0;
    modal_ = true;
    // The window that has the keys now (the menu's owner, when the menu opened this) gets them back.
    const HWND returnto = GetActiveWindow();
    // The other forms take no input while this one waits for its answer.
    std::vector<HWND> disabled;
    for (size_t i = 0; i < Application().FormCount(); ++i) {
        HWND h = Application().Form(i)->Handle();
        if (h && h != handle_ && IsWindowEnabled(h)) {
            EnableWindow(h, FALSE);
            disabled.push_back(h);
        }
    }
    auto enableothers = [&disabled] {
        for (HWND h : disabled)
            if (IsWindow(h))
                EnableWindow(h, TRUE);
        disabled.clear();
    };
    // The guards re-enable the others and clear modal_ even when an exception leaves the loop.
    // enableothers empties its list, so the guard's later call does nothing after the explicit
    // one.
    const tscopeexit reenable(enableothers);
    const tscopeexit endmodal([this] { modal_ = false; });
    Show();
    SetForegroundWindow(handle_);
    SetFocus(handle_);
    // The loop ends when modalresult_ becomes nonzero or when the window is destroyed, because
    // WM_NCDESTROY clears handle_.
    while (modalresult_ == 0 && handle_) {
        MSG msg;
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            // The quit belongs to the main loop: hand it on.
            PostQuitMessage(static_cast<int>(msg.wParam));
            modalresult_ = mrCancel;
            break;
        }
        // Messages of every window of the thread go through the application's dispatch, so other
        // windows still paint while they take no input.
        Application().Dispatch(msg);
    }
    // The others take input again before this one hides: hidden first, it would leave the system
    // no enabled window to activate, and typed keys would go nowhere until a click.
    enableothers();
    // The keys go back to the window that was active before, unless that was this form itself.
    if (returnto != handle_)
        GiveKeysBack(returnto);
    Hide();
    // mrCancel when a quit message ended the loop, and 0 when the window was destroyed without a
    // result.
    return modalresult_;
}

void TForm::Destroy()
{
    // Keeps a handler that destroys the form again from re-entering.
    if (destroying_)
        return;
    destroying_ = true;
    // Every step runs even when one before it fails; the first failure is passed on at the end.
    std::exception_ptr first;
    auto step = [&first](auto&& fn) {
        try {
            fn();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    // The destruction handlers run only for a form that went through Initialize.
    if (initialized_) {
        step([this] { Destroyed(); });
        step([this] { FormDestroy(); });
    }
    step([this] { DestroyComponents(); });
    if (handle_) {
        HWND h = handle_;
        // The link is cut first, so DestroyWindow's messages do not reach the form.
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        handle_ = nullptr;
        DestroyWindow(h);
    }
    if (first)
        std::rethrow_exception(first);
}

int TForm::Left() const
{
    RECT r = {};
    // Screen coordinates of the outer window. Without a window GetWindowRect fails and the zeroed
    // rectangle gives 0.
    GetWindowRect(handle_, &r);
    return r.left;
}

int TForm::Top() const
{
    RECT r = {};
    GetWindowRect(handle_, &r);
    return r.top;
}

int TForm::Width() const
{
    RECT r = {};
    GetWindowRect(handle_, &r);
    return r.right - r.left;
}

int TForm::Height() const
{
    RECT r = {};
    GetWindowRect(handle_, &r);
    return r.bottom - r.top;
}

int TForm::ClientWidth() const
{
    RECT r = {};
    GetClientRect(handle_, &r);
    return r.right;
}

int TForm::ClientHeight() const
{
    RECT r = {};
    GetClientRect(handle_, &r);
    return r.bottom;
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    if (handle_)
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetClientWidth(int width)
{
    // The frame's size is the outer size minus the client size. Example: an outer width of 306
    // with a client of 300 and a wanted client of 400 gives 406.
    SetWidth(Width() - ClientWidth() + width);
}

void TForm::SetClientHeight(int height)
{
    SetHeight(Height() - ClientHeight() + height);
}

void TForm::SetClientSize(int width, int height)
{
    SetBounds(Left(), Top(), Width() - ClientWidth() + width, Height() - ClientHeight() + height);
}

bool TForm::Visible() const
{
    return handle_ && IsWindowVisible(handle_);
}

void TForm::Show()
{
    if (!handle_ || Visible())
        return;
    // Showing does not take the activation (ShowActive does that), and DoShow runs only when the
    // window was hidden before.
    ShowWindow(handle_, SW_SHOWNOACTIVATE);
    DoShow();
}

void TForm::ShowActive()
{
    Show();
    // Show does nothing for a missing window, so the check is repeated before taking the
    // foreground.
    if (!handle_ || !Visible())
        return;
    SetForegroundWindow(handle_);
    // Chosen in a menu, it is activated again once the menu's end has been handled.
    TPopupMenu::ActivateAfterCommand(*this);
}

void TForm::Hide()
{
    if (!handle_ || !Visible())
        return;
    ShowWindow(handle_, SW_HIDE);
    DoHide();
}

bool TForm::Enabled() const
{
    return handle_ && IsWindowEnabled(handle_);
}

void TForm::SetEnabled(bool enabled)
{
    if (handle_)
        EnableWindow(handle_, enabled);
}

std::string TForm::Caption() const
{
    // Without a window, the stored caption is the answer. A wide window's text is converted back
    // with the code page it was made with.
    if (!handle_)
        return layout.caption;
    if (IsWindowUnicode(handle_)) {
        const int n = GetWindowTextLengthW(handle_);
        std::wstring text(static_cast<size_t>(n) + 1, L'\0');
        const int got = GetWindowTextW(handle_, &text[0], n + 1);
        // Only as many units as were copied are kept.
        std::u16string units(text.begin(), text.begin() + (got > 0 ? got : 0));
        return WideToCodePage(units.data(), units.size(), layout.codepage);
    }
    const int n = GetWindowTextLengthA(handle_);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    GetWindowTextA(handle_, &text[0], n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

void TForm::SetCaption(const std::string& caption)
{
    // The stored caption is updated too, so a window made later starts with it.
    layout.caption = caption;
    if (handle_ && IsWindowUnicode(handle_))
        SetWindowTextW(handle_, Wide(caption, layout.codepage).c_str());
    else if (handle_)
        SetWindowTextA(handle_, caption.c_str());
}

void TForm::Invalidate()
{
    // No erase: WM_PAINT draws over what is already there.
    if (handle_)
        InvalidateRect(handle_, nullptr, FALSE);
}

void TForm::Update()
{
    if (handle_)
        UpdateWindow(handle_);
}

void TForm::Close()
{
    bool canclose = true;
    // FormCloseQuery can refuse by clearing canclose.
    FormCloseQuery(canclose);
    if (!canclose)
        return;
    FormClose();
    // A modal form keeps a result that is already set, or else gets mrCancel, which ends
    // ShowModal's loop. The main form ends the program, and any other form is only hidden, not
    // destroyed.
    if (modal_)
        modalresult_ = modalresult_ ? modalresult_ : static_cast<int>(mrCancel);
    else if (Application().MainForm() == this)
        Application().Terminate();
    else
        Hide();
}

LRESULT TForm::Perform(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Goes straight to WndProc without the system, but still counts as a handler for the deferred
    // release.
    return CallWndProc(message, wparam, lparam);
}

TMenuItem* TForm::FindMenuItem(UINT id) const
{
    // Popup menus are searched before the menu bar, so for an id found in both, the popup's item
    // wins.
    for (size_t i = 0; i < ComponentCount(); ++i)
        if (auto* menu = dynamic_cast<TPopupMenu*>(Component(i)))
            if (TMenuItem* item = menu->Items().FindCommand(id))
                return item;
    for (size_t i = 0; i < ComponentCount(); ++i)
        if (auto* bar = dynamic_cast<TMainMenu*>(Component(i)))
            if (TMenuItem* item = bar->Items().FindCommand(id))
                return item;
    return nullptr;
}

void TForm::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(handle_, &ps);
    {
        // The canvas is scoped so that it is done with the context before EndPaint releases it.
        TCanvas canvas(dc);
        DoPaint(canvas);
    }
    EndPaint(handle_, &ps);
}

LRESULT TForm::DefaultHandler(UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefaultProcedure(handle_, message, wparam, lparam);
}

LRESULT TForm::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        if (HasControls()) {
            // Dialogs show the system's dialog colour behind their controls (the window class
            // has no brush of its own).
            RECT r;
            GetClientRect(handle_, &r);
            FillRect(reinterpret_cast<HDC>(wparam), &r, GetSysColorBrush(COLOR_BTNFACE));
        }
        // The background counts as erased even for a form without controls, and then nothing is
        // filled.
        return 1;
    case WM_SETFOCUS:
        // A form with controls hands the focus on to its first control in tab order.
        if (TControl* first = FirstTabControl()) {
            SetFocus(first->Handle());
            return 0;
        }
        // Without a tab-stop control, the focus stays on the form.
        break;
    case WM_CLOSE:
        // Close decides whether the form goes away; returning 0 keeps the default handling from
        // destroying the window.
        Close();
        return 0;
    case WM_SIZE:
        FormResize();
        break;
    case WM_ACTIVATEAPP:
        Application().ActivateChanged(wparam != 0);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = static_cast<WORD>(wparam);
        // The popup menu's shortcuts get the key before the form's KeyDown, and only Shift, Ctrl
        // and Alt count when matching.
        if (popupmenu_) {
            const TShiftState shift = KeyboardShiftState() & (ssShift | ssCtrl | ssAlt);
            if (TMenuItem* item = popupmenu_->Items().FindShortCut(key, shift)) {
                item->Click();
                return 0;
            }
        }
        KeyDown(key, KeyboardShiftState());
        // KeyDown may set the key to 0 to consume it; otherwise the system gets the key as well.
        if (key == 0)
            return 0;
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        WORD key = static_cast<WORD>(wparam);
        KeyUp(key, KeyboardShiftState());
        if (key == 0)
            return 0;
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        const TMouseButton b = (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)   ? TMouseButton::left
                               : (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) ? TMouseButton::right
                                                                                             : TMouseButton::middle;
        TShiftState s = MouseShiftState(wparam);
        // A double click reaches MouseDown with ssDouble. DblClick fires for the left button only,
        // and before MouseDown.
        if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK) {
            s |= ssDouble;
            if (message == WM_LBUTTONDBLCLK)
                DblClick();
        }
        MouseDown(b, s, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const TMouseButton b = message == WM_LBUTTONUP   ? TMouseButton::left
                               : message == WM_RBUTTONUP ? TMouseButton::right
                                                         : TMouseButton::middle;
        MouseUp(b, MouseShiftState(wparam), GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        return 0;
    }
    case WM_MOUSEMOVE:
        MouseMove(MouseShiftState(wparam), GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        return 0;
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // Track bars, tab controls and the like report to their parent: the control is found by
        // its window and handles its own report.
        HWND from = nullptr;
        // WM_NOTIFY names its sender in the NMHDR at lparam. The scroll messages pass the
        // control's window in lparam, which is null for the window's own scroll bars.
        if (message == WM_NOTIFY)
            from = lparam ? reinterpret_cast<const NMHDR*>(lparam)->hwndFrom : nullptr;
        else
            from = reinterpret_cast<HWND>(lparam);
        if (from) {
            for (size_t i = 0; i < ComponentCount(); ++i) {
                auto* control = dynamic_cast<TControl*>(Component(i));
                LRESULT result = 0;
                // The first control with that window that handles the message supplies the result;
                // otherwise the default handling applies.
                if (control && control->Handle() == from && control->ParentMessage(message, wparam, lparam, result))
                    return result;
            }
        }
        break;
    }
    case WM_COMMAND:
        // A nonzero lparam is a control's window, with the notification code in the high word of
        // wparam.
        if (lparam != 0) {
            for (size_t i = 0; i < ComponentCount(); ++i) {
                auto* control = dynamic_cast<TControl*>(Component(i));
                if (control && control->Handle() == reinterpret_cast<HWND>(lparam)) {
                    control->Notify(HIWORD(wparam));
                    return 0;
                }
            }
        }
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            // Enter and Esc, as the dialog keys of the message loop report them.
            if (TButton* button = FindDialogButton(LOWORD(wparam) == IDCANCEL)) {
                button->Click();
                return 0;
            }
        }
        // A menu sends WM_COMMAND with no window and a high word of 0, and the low word is looked
        // up as a command id.
        if (lparam == 0 && HIWORD(wparam) == 0) {
            if (TMenuItem* item = FindMenuItem(LOWORD(wparam))) {
                item->Click();
                return 0;
            }
        }
        break;
    case WM_MENUSELECT: {
        const UINT flags = HIWORD(wparam);
        HMENU menu = reinterpret_cast<HMENU>(lparam);
        std::string hint;
        // A flags value of 0xFFFF means the menu closed. The hint is then cleared, as it is when
        // no item matches.
        if (menu && flags != 0xFFFF) {
            MENUITEMINFOA info = {};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_DATA;
            // A submenu is looked up by its position and a command by its id. In both cases the
            // item's data holds the command id used to find the TMenuItem.
            if (GetMenuItemInfoA(menu, LOWORD(wparam), (flags & MF_POPUP) ? TRUE : FALSE, &info))
                if (TMenuItem* item = FindMenuItem(static_cast<UINT>(info.dwItemData)))
                    hint = item->Hint;
        }
        Application().SetHint(hint);
        break;
    }
    case WM_INITMENUPOPUP:
        // A menu of the form's menu bar opens: its root reports it and the menu is made anew.
        for (size_t i = 0; i < ComponentCount(); ++i)
            if (auto* bar = dynamic_cast<TMainMenu*>(Component(i)))
                if (bar->InitPopup(reinterpret_cast<HMENU>(wparam)))
                    return 0;
        break;
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        // Only owner-drawn menu items are handled, and their itemData carries the command id as
        // with WM_MENUSELECT.
        if (mis && mis->CtlType == ODT_MENU) {
            if (TMenuItem* item = FindMenuItem(static_cast<UINT>(mis->itemData))) {
                MeasureMenuItem(*item, *mis);
                return TRUE;
            }
        }
        break;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
        if (dis && dis->CtlType == ODT_MENU) {
            if (TMenuItem* item = FindMenuItem(static_cast<UINT>(dis->itemData))) {
                DrawMenuItem(*item, *dis);
                return TRUE;
            }
        }
        break;
    }
    default:
        break;
    }
    // Every message not returned above reaches the system's default, including those that ran a
    // handler and then broke out, such as WM_SIZE.
    return DefaultHandler(message, wparam, lparam);
}

bool GiveKeysBack(HWND window)
{
    // Does nothing and returns false for a window that is gone, hidden or disabled; otherwise it
    // asks for the foreground and returns true.
    if (!window || !IsWindow(window) || !IsWindowVisible(window) || !IsWindowEnabled(window))
        return false;
    SetForegroundWindow(window);
    return true;
}
