/*
 * Base for the program's main window, which stays off the taskbar by default and can live in the
 * notification area. The constructor hides the application window and makes it a tool window.
 * Loaded reads the stay-on-top, taskbar and tray-icon settings and applies them through their
 * setters, and SaveProfile writes them back. The tray icon belongs to a separate hidden window of
 * its own class, whose WM_USER callbacks reach TrayMessage through a form pointer stored in the
 * window's user data; ShowTrayIcon and RemoveTrayIcon create and remove that window and the icon
 * together. DoShow and DoHide switch between the restored window and the minimized tray state.
 */
#include "primaryform.h"

#include "classlib/application.h"
#include "core/programend.h"
#include "foundation/filehelpers.h"
#include "foundation/systemhelpers.h"
#include "foundation/tprofiler.h"

#include <algorithm>
#include <cstring>
#include <vector>

const char* const tprimaryform::HostWindowClass = "TVelmorHost";

bool tprimaryform::IsHostWindow(HWND window)
{
    // True only for a live window whose class name equals HostWindowClass; a longer name gets cut
    // to 63 characters and still cannot match.
    if (!window || !IsWindow(window))
        return false;
    char name[64] = {};
    return GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, HostWindowClass) == 0;
}

namespace {

LRESULT CALLBACK TrayIconWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER) {
        // The pointer is the one ShowTrayIcon stored; a null one means the message is dropped.
        auto* form = reinterpret_cast<tprimaryform*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // Tray messages that arrive after an exit was requested are dropped.
        if (form && !Application().ExitRequested())
            GuardHandler([form, lparam] { form->TrayMessage(lparam); });
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

void RegisterTrayIconClass()
{
    static bool registered = false;
    // The class is registered on first use only; every later icon window reuses it.
    if (registered)
        return;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TrayIconWindowProc;
    wc.hInstance = Application().Instance();
    wc.lpszClassName = "ttrayiconwindow";
    RegisterClassExA(&wc);
    registered = true;
}


}  // namespace

// The first version of the record is 88 bytes on 32 bits and larger on 64 (handles and
// pointers grow), so its size is always taken from the platform's headers.
static_assert(sizeof(void*) != 4 || NOTIFYICONDATAA_V1_SIZE == 88, "32-bit notify icon record");
static_assert(sizeof(void*) != 8 || NOTIFYICONDATAA_V1_SIZE > 88, "64-bit notify icon record");

std::string TrayTip(const std::string& text, unsigned codepage)
{
    // Cuts the text to at most 63 bytes, so the text and its terminator fit the 64-byte tip field
    // of the record's first version, and never splits a double-byte character. A codepage of 0
    // means the system's ANSI table. E.g. 62 single bytes followed by a lead byte and its trail
    // stop at 62, because 62 + 2 > 63.
    const UINT table = codepage != 0 ? codepage : CP_ACP;
    size_t end = 0;
    while (end < text.size()) {
        // A lead byte in the last position counts as a single byte, since there is no trail byte
        // to keep it with.
        const size_t width = IsDBCSLeadByteEx(table, static_cast<BYTE>(text[end])) && end + 1 < text.size() ? 2 : 1;
        if (end + width > 63)
            break;
        end += width;
    }
    return text.substr(0, end);
}

tprimaryform::tprimaryform(std::string name) : tadvancedform(std::move(name))
{
    TApplication& app = Application();
    HWND apphandle = app.Handle();
    ShowWindow(apphandle, SW_HIDE);
    // The tool-window style keeps the hidden application window off the taskbar until
    // ApplyTaskbarVisible changes it.
    SetWindowLongA(apphandle, GWL_EXSTYLE, GetWindowLongA(apphandle, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    ShowWindow(apphandle, SW_HIDE);
    app.OnActivate = [this] { ApplicationActivate(); };
    app.OnDeactivate = [this] { ApplicationDeactivate(); };
    // Whatever escapes a handler ends the program through the exit path, with no message.
    app.OnException = [](std::exception_ptr) { Application().RequestExit(); };
    app.ShowMainForm = false;
}

tprimaryform::~tprimaryform()
{
    RemoveTrayIcon();
    SetHostWindowsTopmost(false);
    // Cleared so the application no longer calls back into this form once it is destroyed.
    Application().OnActivate = nullptr;
    Application().OnDeactivate = nullptr;
}

std::string tprimaryform::Title() const
{
    return versiondialogalias ? versiondialogalias->ApplicationTitle() : Application().Title();
}

void tprimaryform::Loaded()
{
    tadvancedform::Loaded();
    loaded_ = true;
    // The help file sits in the program's folder, named from LowerExeName() with ".hlp" added.
    Application().HelpFile = AppFolder() + LowerExeName() + ".hlp";
    tooltip_ = Title() + " " + (versiondialogalias ? versiondialogalias->VersionValue() : std::string());
    SetCaption(Title());
    // Read before the tray setting because ShowTrayIcon, which the next setter can call, checks
    // this flag.
    alwaystrayiconinvisible = profile_->ReadBool("alwaystrayiconinvisible", false);
    // Each setter returns early when the value is unchanged, so settings that read as false leave
    // the defaults alone and apply nothing.
    SetAlwaysTrayIconVisible(profile_->ReadBool("alwaystrayiconvisible", false));
    SetStayOnTop(profile_->ReadBool("stayontop", false));
    SetTaskbarVisible(profile_->ReadBool("taskbarvisible", false));
}

void tprimaryform::ProfileLoaded()
{
    tadvancedform::ProfileLoaded();
    // A missing key reads as 1, so the first run calls FirstBoot and then writes 0, and it is not
    // called again.
    if (profile_ && profile_->ReadInteger("firstboot", 1) == 1) {
        FirstBoot();
        profile_->WriteInteger("firstboot", 0);
    }
}

void tprimaryform::SaveProfile()
{
    tadvancedform::SaveProfile();
    if (!profile_)
        return;
    profile_->WriteBool("alwaystrayiconinvisible", alwaystrayiconinvisible);
    profile_->WriteBool("alwaystrayiconvisible", alwaystrayiconvisible_);
    profile_->WriteBool("stayontop", stayontop_);
    profile_->WriteBool("taskbarvisible", taskbarvisible_);
    profile_->Flush();
}

void tprimaryform::Destroyed()
{
    RemoveTrayIcon();
    // Only a help viewer that is open is told to quit: asking where none runs would start one on
    // systems that no longer have it.
    if (!Application().HelpFile.empty() && FindWindowA("MS_WINHELP", nullptr))
        WinHelpA(Application().Handle(), Application().HelpFile.c_str(), HELP_QUIT, 0);
    tadvancedform::Destroyed();
}

void tprimaryform::SetStayOnTop(bool value)
{
    if (value == stayontop_)
        return;
    stayontop_ = value;
    ApplyStayOnTop();
}

void tprimaryform::ApplyStayOnTop()
{
    SetHostWindowsTopmost(stayontop_);
    const HWND band = stayontop_ ? HWND_TOPMOST : HWND_NOTOPMOST;
    const UINT flags = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(Application().Handle(), band, 0, 0, 0, 0, flags);
    // The owner's band carries its owned windows along on Windows; placing each form as well keeps
    // that true where the window system does not propagate it. Each placed form goes to the top of
    // its band, so they are placed from the lowest up: a shadow behind its character, or a balloon
    // above it, keeps its place when another program takes or gives back the focus.
    std::vector<HWND> forms;
    for (size_t i = 0; i < Application().FormCount(); ++i)
        if (HWND h = Application().Form(i)->Handle())
            forms.push_back(h);
    std::vector<HWND> lowestfirst;
    // Walks the desktop's z-order from the top down; inserting each match at the front turns that
    // into bottom-first order, and the walk stops once it has found as many matches as there are
    // forms. E.g. with form B above form A, the walk meets B and then A, giving A, B, so B is
    // placed last and stays on top.
    for (HWND w = GetTopWindow(nullptr); w && lowestfirst.size() < forms.size(); w = GetWindow(w, GW_HWNDNEXT))
        if (std::find(forms.begin(), forms.end(), w) != forms.end())
            lowestfirst.insert(lowestfirst.begin(), w);
    // Forms not among the desktop's top windows (owned by another form) keep the form order.
    for (HWND h : forms)
        if (std::find(lowestfirst.begin(), lowestfirst.end(), h) == lowestfirst.end())
            lowestfirst.push_back(h);
    for (HWND h : lowestfirst)
        SetWindowPos(h, band, 0, 0, 0, 0, flags);
}

void tprimaryform::SetTaskbarVisible(bool value)
{
    if (value == taskbarvisible_)
        return;
    taskbarvisible_ = value;
    ApplyTaskbarVisible();
}

void tprimaryform::ApplyTaskbarVisible()
{
    HWND app = Application().Handle();
    // A tool window never gets a taskbar button, so the style follows the setting too.
    const LONG style = GetWindowLongA(app, GWL_EXSTYLE);
    // Showing drops the tool-window style before the window is shown, and hiding hides the window
    // before the style is added, so the taskbar button follows the style change.
    if (taskbarvisible_) {
        SetWindowLongA(app, GWL_EXSTYLE, style & ~WS_EX_TOOLWINDOW);
        ShowWindow(app, SW_SHOWNA);
    } else {
        ShowWindow(app, SW_HIDE);
        SetWindowLongA(app, GWL_EXSTYLE, style | WS_EX_TOOLWINDOW);
    }
}

void tprimaryform::SetMinimized(bool value)
{
    if (value == minimized_)
        return;
    minimized_ = value;
    // Minimizing always asks for the icon; restoring removes it unless the always-visible setting
    // keeps it.
    if (value)
        ShowTrayIcon();
    else if (!alwaystrayiconvisible_)
        RemoveTrayIcon();
}

void tprimaryform::SetAlwaysTrayIconVisible(bool value)
{
    if (value == alwaystrayiconvisible_)
        return;
    alwaystrayiconvisible_ = value;
    // Turning the setting off removes the icon only while the form is visible; a hidden form keeps
    // its icon as the way back.
    if (value)
        ShowTrayIcon();
    else if (Visible())
        RemoveTrayIcon();
}

void tprimaryform::ShowTrayIcon()
{
    // Does nothing when the icon is already up or when the profile forbids any icon.
    if (iconshown_ || alwaystrayiconinvisible)
        return;
    RegisterTrayIconClass();
    // A zero-size window of the tray class, never shown; it exists only to receive the icon's
    // callback messages.
    iconwindow_ = CreateWindowExA(0, "ttrayiconwindow", "", 0, 0, 0, 0, 0, nullptr, nullptr, Application().Instance(),
                                  nullptr);
    if (!iconwindow_)
        return;
    SetWindowLongPtrA(iconwindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    icon_ = std::make_unique<NOTIFYICONDATAA>();
    std::memset(icon_.get(), 0, sizeof(NOTIFYICONDATAA));
    // The first version of the record, in the size the platform gives it for this build.
    icon_->cbSize = NOTIFYICONDATAA_V1_SIZE;
    icon_->hWnd = iconwindow_;
    icon_->uID = 0;
    icon_->uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon_->uCallbackMessage = WM_USER;
    icon_->hIcon = versiondialogalias ? versiondialogalias->SmallIcon() : Application().Icon();
    // TrayTip keeps the text to 63 bytes, so tip.size() + 1 bytes, terminator included, fit the
    // tip field.
    const std::string tip = TrayTip(Title(), textcodepage);
    std::memcpy(icon_->szTip, tip.c_str(), tip.size() + 1);
    Shell_NotifyIconA(NIM_ADD, icon_.get());
    iconshown_ = true;
}

void tprimaryform::RemoveTrayIcon()
{
    if (icon_)
        Shell_NotifyIconA(NIM_DELETE, icon_.get());
    // The record and the window are dropped whether or not NIM_DELETE succeeds, and iconshown_ is
    // reset so the next ShowTrayIcon adds the icon anew.
    icon_.reset();
    if (iconwindow_) {
        DestroyWindow(iconwindow_);
        iconwindow_ = nullptr;
    }
    iconshown_ = false;
}

void tprimaryform::TrayMessage(LPARAM mousemessage)
{
    switch (mousemessage) {
    case WM_MOUSEMOVE:
        if (icon_) {
            // On hover the tip becomes tooltip_ (the title followed by the version) rather than
            // the plain title; only the tip flag is sent, and the full flags are restored
            // afterwards for later records.
            const std::string tip = TrayTip(tooltip_, textcodepage);
            std::memcpy(icon_->szTip, tip.c_str(), tip.size() + 1);
            icon_->uFlags = NIF_TIP;
            Shell_NotifyIconA(NIM_MODIFY, icon_.get());
            icon_->uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        }
        break;
    case WM_LBUTTONDOWN:
        // Ignored until Loaded has run, and while the form is disabled.
        if (loaded_ && Enabled()) {
            Application().BringToFront();
            Application().ProcessMessages();
        }
        break;
    case WM_LBUTTONDBLCLK:
        TrayDoubleClick();
        break;
    case WM_RBUTTONDOWN:
        // A right-click while the popup menu is already open does nothing.
        if (Enabled() && !IsPopupMenuOpen()) {
            Application().BringToFront();
            Application().ProcessMessages();
            if (PopupMenu()) {
                POINT p = {};
                GetCursorPos(&p);
                PopupMenu()->Popup(*this, p.x, p.y);
            }
        }
        break;
    default:
        break;
    }
}

void tprimaryform::BringToFrontQuietly()
{
    // Without stay-on-top, setting the application window topmost and then not topmost raises it
    // to the top of the normal band without activating it; ApplyStayOnTop then restacks the forms.
    if (!stayontop_) {
        const UINT flags = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
        SetWindowPos(Application().Handle(), HWND_TOPMOST, 0, 0, 0, 0, flags);
        SetWindowPos(Application().Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    }
    ApplyStayOnTop();
}

void tprimaryform::DoShow()
{
    tadvancedform::DoShow();
    Application().Restore();
    ApplyTaskbarVisible();
    // Showing removes the icon unless the always-visible setting keeps it.
    if (!alwaystrayiconvisible_)
        RemoveTrayIcon();
}

void tprimaryform::DoHide()
{
    tadvancedform::DoHide();
    // A hide that comes during destruction stops here, with no minimize and no tray icon.
    if (Destroying())
        return;
    // The hidden form is minimized and, unless the setting already keeps one there, gets a tray
    // icon to restore it from.
    Application().Minimize();
    ApplyTaskbarVisible();
    if (!alwaystrayiconvisible_)
        ShowTrayIcon();
}
