#include "application.h"

#include "form.h"
#include "core/clock.h"
#include "core/messagebox.h"
#include "core/programend.h"

#include <map>
#include <stdexcept>

namespace {

LRESULT CALLBACK ApplicationWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ACTIVATEAPP:
        GuardHandler([wparam] { Application().ActivateChanged(wparam != 0); });
        break;
    case WM_CLOSE:
        // Closing the taskbar button closes the main form, as its own close would.
        GuardHandler([] {
            if (TForm* main = Application().MainForm())
                main->Close();
        });
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

const UINT ReleaseFormMessage = WM_APP + 1;
const UINT ActivateFormMessage = WM_APP + 2;

// Forms activated after a menu's command, by serial, each with the tick until which it is watched.
// Where the window system answers the menu's end late (a window unmapped and mapped again as the
// windows are restacked), the foreground then falls to the desktop: while watched, it is taken
// back from there. Another program's window that takes it keeps it.
const UINT_PTR ActivationTimerId = 1;
const DWORD ActivationWatchMs = 2000;
std::map<unsigned, DWORD>& WatchedActivations()
{
    static std::map<unsigned, DWORD> watched;
    return watched;
}

void CALLBACK ActivationTimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    std::map<unsigned, DWORD>& watched = WatchedActivations();
    const DWORD now = GetTickCount();
    for (auto it = watched.begin(); it != watched.end();) {
        TForm* form = nullptr;
        for (size_t i = 0; i < Application().FormCount(); ++i)
            if (Application().Form(i)->Serial() == it->first)
                form = Application().Form(i);
        if (!form || !form->Handle() || !form->Visible() || form->Destroying() ||
            static_cast<LONG>(now - it->second) >= 0) {
            it = watched.erase(it);
            continue;
        }
        if (GetForegroundWindow() == GetDesktopWindow())
            SetForegroundWindow(form->Handle());
        ++it;
    }
    if (watched.empty())
        KillTimer(hwnd, id);
}

LRESULT CALLBACK UtilityWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == ReleaseFormMessage) {
        // The form is looked up among the living ones by its serial, never trusted as a pointer.
        const unsigned serial = static_cast<unsigned>(lparam);
        GuardHandler([serial] { Application().FreeReleased(serial); });
        return 0;
    }
    if (message == ActivateFormMessage) {
        const unsigned serial = static_cast<unsigned>(lparam);
        GuardHandler([serial] { Application().ActivateSerial(serial); });
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

TApplication& Application()
{
    static TApplication app;
    return app;
}

TApplication::TApplication() : TComponent("application"), instance_(GetModuleHandleA(nullptr))
{
    icon_ = LoadIconA(instance_, "MAINICON");
    const int smallwidth = GetSystemMetrics(SM_CXSMICON), smallheight = GetSystemMetrics(SM_CYSMICON);
    if (icon_) {
        smallicon_ = static_cast<HICON>(LoadImageA(instance_, "MAINICON", IMAGE_ICON, smallwidth, smallheight, LR_SHARED));
    } else {
        icon_ = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
        smallicon_ = static_cast<HICON>(LoadImageA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION), IMAGE_ICON,
                                                   smallwidth, smallheight, LR_SHARED));
    }
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    title_ = path;
    const size_t slash = title_.find_last_of('\\');
    if (slash != std::string::npos)
        title_.erase(0, slash + 1);
    const size_t dot = title_.find_last_of('.');
    if (dot != std::string::npos)
        title_.erase(dot);
    CreateWindows();
}

TApplication::~TApplication()
{
    // At process end forms are gone already through the exit path; whatever is left goes quietly.
    try {
        DestroyForms();
    } catch (...) {
    }
    if (utility_)
        DestroyWindow(utility_);
    if (handle_)
        DestroyWindow(handle_);
}

void TApplication::CreateWindows()
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ApplicationWindowProc;
    wc.hInstance = instance_;
    wc.hIcon = icon_;
    wc.hIconSm = smallicon_;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "TApplication";
    RegisterClassExA(&wc);
    WNDCLASSEXA uc = {};
    uc.cbSize = sizeof(uc);
    uc.lpfnWndProc = UtilityWindowProc;
    uc.hInstance = instance_;
    uc.lpszClassName = "tutilitywindow";
    RegisterClassExA(&uc);
    // The application window is the taskbar button: visible but without size, as the forms own it.
    handle_ = CreateWindowExA(0, "TApplication", title_.c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                              nullptr, instance_, nullptr);
    utility_ = CreateWindowExA(0, "tutilitywindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, nullptr);
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = title;
    if (handle_)
        SetWindowTextA(handle_, title.c_str());
}

void TApplication::AddForm(std::unique_ptr<TForm> form)
{
    TForm* raw = form.get();
    forms_.push_back(std::move(form));
    if (!mainform_)
        mainform_ = raw;
    raw->Initialize();
}

bool TApplication::FreeForm(TForm* form)
{
    for (auto it = forms_.begin(); it != forms_.end(); ++it) {
        if (it->get() != form)
            continue;
        if (form->InHandler()) {
            // Its handler is still on the stack and its caller goes on with the object afterwards.
            ReleaseForm(form);
            return true;
        }
        std::unique_ptr<TForm> doomed = std::move(*it);
        forms_.erase(it);
        if (mainform_ == form)
            mainform_ = nullptr;
        doomed->Destroy();
        return true;
    }
    return false;
}

void TApplication::ReleaseForm(TForm* form)
{
    if (form && form->Handle())
        ShowWindow(form->Handle(), SW_HIDE);
    if (form)
        PostMessageA(utility_, ReleaseFormMessage, 0, static_cast<LPARAM>(form->Serial()));
}

void TApplication::ActivateLater(unsigned serial)
{
    PostMessageA(utility_, ActivateFormMessage, 0, static_cast<LPARAM>(serial));
}

void TApplication::ActivateSerial(unsigned serial)
{
    for (const auto& form : forms_)
        if (form->Serial() == serial) {
            if (form->Handle() && form->Visible() && !form->Destroying()) {
                SetForegroundWindow(form->Handle());
                WatchedActivations()[serial] = GetTickCount() + ActivationWatchMs;
                SetTimer(utility_, ActivationTimerId, 50, ActivationTimerProc);
            }
            return;
        }
}

void TApplication::FreeReleased(unsigned serial)
{
    // The form is looked up among the living ones by its serial, never trusted as a pointer.
    for (const auto& form : forms_) {
        if (form->Serial() != serial)
            continue;
        // A loop inside one of the form's handlers (a modal box, a wait) got here first: the
        // form goes when that handler has returned.
        if (form->InHandler())
            form->releasepending_ = true;
        else
            FreeForm(form.get());
        return;
    }
}

void TApplication::DestroyForms()
{
    std::exception_ptr first;
    while (!forms_.empty()) {
        std::unique_ptr<TForm> last = std::move(forms_.back());
        forms_.pop_back();
        if (mainform_ == last.get())
            mainform_ = nullptr;
        try {
            last->Destroy();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void TApplication::Run()
{
    if (ShowMainForm && mainform_) {
        // A main form shown by the loop takes the focus, as a program's first window does.
        mainform_->Show();
        SetForegroundWindow(mainform_->Handle());
        SetFocus(mainform_->Handle());
    }
    while (!Terminated()) {
        CheckExit();
        MSG msg;
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            terminated_ = true;
            break;
        }
        Dispatch(msg);
    }
    CheckExit();
}

void TApplication::Dispatch(MSG& msg)
{
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    bool handled = false;
    if (root) {
        for (const auto& form : forms_) {
            if (form->Handle() == root) {
                // Only forms with controls: the character windows need their arrow keys.
                if (form->HasControls())
                    handled = IsDialogMessageA(root, &msg) != FALSE;
                break;
            }
        }
    }
    if (!handled) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    CheckExit();
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (!terminated_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            terminated_ = true;
            break;
        }
        Dispatch(msg);
    }
    CheckExit();
}

bool TApplication::WaitUntil(const std::function<bool()>& done, uint32_t timeoutms)
{
    const uint32_t start = Clock().TickCount();
    for (;;) {
        ProcessMessages();
        if (done())
            return true;
        if (Terminated())
            return false;
        if (timeoutms != 0 && Clock().TickCount() - start >= timeoutms)
            return false;
        Sleep(1);
    }
}

void TApplication::Terminate()
{
    // The quit may be asked inside a loop of the system's (a menu's): that loop can take the
    // WM_QUIT off the queue and drop it. The flag ends the main loop anyway, once the dispatch
    // that runs now has returned, and every wait. ProcessMessages still hands on what is queued
    // before the WM_QUIT, as it did (a form freeing itself after its close).
    quitasked_ = true;
    PostQuitMessage(0);
}

void TApplication::HandleException(std::exception_ptr error)
{
    if (exitrequested_)
        return;
    try {
        if (OnException) {
            OnException(error);
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (const ProgramEnd&) {
            RequestExit();
        } catch (const std::exception& e) {
            ShowMessageBox(e.what(), title_, MB_OK | MB_ICONSTOP);
        } catch (...) {
            ShowMessageBox("unknown error", title_, MB_OK | MB_ICONSTOP);
        }
    } catch (...) {
        // A handler that itself fails leaves no safe way on.
        RequestExit();
    }
}

void TApplication::RequestExit()
{
    exitrequested_ = true;
    PostQuitMessage(0);
}

void TApplication::CheckExit()
{
    if (exitrequested_)
        throw ProgramEnd();
}

int TApplication::RunProtected(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ProgramEnd&) {
        exitrequested_ = true;
    }
    try {
        DestroyForms();
    } catch (...) {
        // The exit path destroys every window; a failing destruction does not stop the others.
    }
    // What went wrong as the windows closed (a store that could not be saved) is told now.
    for (const std::string& notice : TakeExitNotices())
        ShowMessageBox(notice, title_, MB_OK | MB_ICONWARNING);
    return 0;
}

void TApplication::SetHint(const std::string& hint)
{
    hint_ = hint;
    if (OnHint)
        OnHint();
}

void TApplication::ActivateChanged(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active && OnActivate)
        OnActivate();
    if (!active && OnDeactivate)
        OnDeactivate();
}

void TApplication::Minimize()
{
    minimized_ = true;
    if (handle_ && IsWindowVisible(handle_))
        ShowWindow(handle_, SW_MINIMIZE);
}

void TApplication::Restore()
{
    minimized_ = false;
    if (handle_ && IsIconic(handle_))
        ShowWindow(handle_, SW_RESTORE);
}

void TApplication::BringToFront()
{
    HWND target = mainform_ ? mainform_->Handle() : handle_;
    if (target)
        SetForegroundWindow(target);
}

void TApplication::Reset()
{
    try {
        DestroyForms();
    } catch (...) {
    }
    OnException = nullptr;
    OnActivate = nullptr;
    OnDeactivate = nullptr;
    terminated_ = false;
    quitasked_ = false;
    exitrequested_ = false;
    active_ = false;
    minimized_ = false;
    ShowMainForm = true;
    HelpFile.clear();
    hint_.clear();
    OnHint = nullptr;
    // A stay-on-top setting of the last forms must not make the next forms topmost through
    // their owner.
    if (handle_)
        SetWindowPos(handle_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}
