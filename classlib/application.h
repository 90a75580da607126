// The application: the hidden owner window of every form (where topmost, the taskbar button,
// minimise and restore act), the forms it owns, the message loop, activation events and the
// top-level exception handling that turns the "program ends" exception into the exit path.
#pragma once

#include "component.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    HWND Handle() const { return handle_; }
    HINSTANCE Instance() const { return instance_; }

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);
    HICON Icon() const { return icon_; }
    // The program's icon at the small size, given to every window class: a class without one
    // has the system scale the large icon down for each class registered.
    HICON SmallIcon() const { return smallicon_; }
    std::string HelpFile;
    // The hint of the menu item under the mouse ("" when none); every change calls OnHint.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    std::function<void()> OnHint;
    // The main window shows itself when the loop starts unless this is cleared.
    bool ShowMainForm = true;

    // Makes a form, initialises it (layout, window, loaded step, creation handler) and keeps it;
    // the first form made is the main form. An exception from the initialisation propagates; the
    // form stays owned so that the exit path destroys it.
    template <class T, class... Args>
    T& CreateForm(Args&&... args)
    {
        auto made = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *made;
        AddForm(std::move(made));
        return ref;
    }
    TForm* MainForm() const { return mainform_; }
    size_t FormCount() const { return forms_.size(); }
    TForm* Form(size_t i) const { return forms_[i].get(); }
    // Destroys one form now (its destruction handlers run); false when the application does not own it.
    // Called while a handler of that form runs (from the form's own handler, or from one that its
    // handler called), it hides the form and releases it as ReleaseForm does instead.
    bool FreeForm(TForm* form);
    // Destroys the form once the messages in hand are done and no handler of it runs any more: a
    // form may ask for this from inside one of its own handlers, where freeing it at once would
    // pull the object from under the call.
    void ReleaseForm(TForm* form);
    // The release itself (the utility window's message): frees the living form with that serial,
    // or marks it to be released again once its running handler has returned.
    void FreeReleased(unsigned serial);
    // Makes the living, visible form with that serial the foreground window once the messages in
    // hand are done.
    void ActivateLater(unsigned serial);
    // That activation (the utility window's message), of the living, visible form with that serial.
    void ActivateSerial(unsigned serial);
    // Destroys every form, the last made first, each through its destruction handlers; a failure in
    // one does not keep the others alive.
    void DestroyForms();

    // The message loop: runs until WM_QUIT or Terminate; throws ProgramEnd when the exit path was
    // requested while it ran.
    void Run();
    // Handles the messages waiting now and returns. A WM_QUIT found here is kept (Terminated) for
    // the main loop rather than swallowed. Throws ProgramEnd once the exit path is requested.
    void ProcessMessages();
    // Ends the loop: Run returns after the dispatch that runs now, whatever loop of the system's
    // runs under it and takes the WM_QUIT posted with it. Every wait ends too (Terminated).
    void Terminate();
    // The host's waits: handles pending messages, sleeps 1 ms, and again, until done() holds
    // (true), the program is quitting or timeoutms (by the clock seam; 0 = no limit) have passed
    // (false). Throws ProgramEnd when the exit path is requested meanwhile.
    bool WaitUntil(const std::function<bool()>& done, uint32_t timeoutms = 0);
    // One message as the loops handle it: the dialog keys for forms with controls, then the
    // window's procedure; throws ProgramEnd once the exit path is requested.
    void Dispatch(MSG& msg);
    // The loop has ended (WM_QUIT) or the quit is asked (Terminate).
    bool Terminated() const { return terminated_ || quitasked_; }

    // Called by every window and timer procedure with an exception that escaped a handler.
    void HandleException(std::exception_ptr error);
    // Replaces the default handling (ProgramEnd ends the program, anything else is shown in a box).
    std::function<void(std::exception_ptr)> OnException;
    // Marks the exit path: the loop stops handling messages and throws ProgramEnd out of Run and
    // ProcessMessages. The top level (RunProtected) destroys the forms.
    void RequestExit();
    bool ExitRequested() const { return exitrequested_; }
    void CheckExit();  // throws ProgramEnd when the exit path is requested
    // The program is on its way out, by the loop's end or by the exit path: waits and network
    // flows give up.
    bool Quitting() const { return Terminated() || ExitRequested(); }

    // Runs body (the loop and what follows it) and then ends the program's windows: every form is
    // destroyed, the last made first, also when ProgramEnd ended body early; then the exit
    // notices (AddExitNotice) are shown, one box each; the result is 0.
    // Other exceptions pass through.
    int RunProtected(const std::function<void()>& body);

    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;
    // The window procedures report WM_ACTIVATEAPP here; the events fire once per change.
    void ActivateChanged(bool active);
    bool Active() const { return active_; }

    void Minimize();
    void Restore();
    bool IsMinimized() const { return minimized_; }
    void BringToFront();

    // A hidden message-only window for timers and other plumbing.
    HWND UtilityWindow() const { return utility_; }

    // Forgets every form and state and starts afresh (tests use it between cases).
    void Reset();

private:
    void AddForm(std::unique_ptr<TForm> form);
    void CreateWindows();

    HINSTANCE instance_;
    HWND handle_ = nullptr;
    HWND utility_ = nullptr;
    HICON icon_ = nullptr;
    HICON smallicon_ = nullptr;
    std::string title_;
    std::string hint_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainform_ = nullptr;
    bool terminated_ = false;
    // Terminate was called: its WM_QUIT may be taken by a loop of the system's.
    bool quitasked_ = false;
    bool exitrequested_ = false;
    bool active_ = false;
    bool minimized_ = false;
};

// The one application of the process, made on first use.
TApplication& Application();

// Calls fn and hands any exception to the application (used at every callback boundary: C++
// exceptions never cross a system frame).
template <class Fn>
void GuardHandler(Fn&& fn)
{
    try {
        fn();
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
}
