// The main window's side of the input box: its three openers, the script's commands that open it
// and what the box asks of the host.
#include "net/sstpserver.h"

#include "host/mainform/_mainform.h"
#include "host/dialogs/sstpclientform.h"

#include "classlib/application.h"
#include "core/exceptions.h"
#include "foundation/filehelpers.h"
#include "foundation/safepath.h"
#include "host/balloons/balloonform.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"

namespace {

// The input box's site: each request the box makes is answered through the main window.
// `MakeInputBox` hands one of these to each box it creates.
class tmainforminputbox final : public tinputboxsite {
public:
    explicit tmainforminputbox(Tmainform& form) : form_(form) {}

    // Prefers the balloon window's own folder. Without that window, it builds the folder from the
    // ghost's balloon name and uses "default" when the name is not a safe path component. No check
    // is made that the folder exists.
    std::string BalloonDir() override
    {
        if (form_.messageform)
            return form_.messageform->BalloonDir();
        const std::string name = IsSafeNameComponent(form_.ghost().balloonname) ? form_.ghost().balloonname : std::string("default");
        return form_.ProgramFolder() + "balloon\\" + name + "\\";
    }

    std::string DefaultBalloonDir() override { return form_.ProgramFolder() + "balloon\\default\\"; }

    // Appends to "log\debug.txt", creating the log folder first if needed.
    void DebugLine(const std::string& text) override
    {
        try {
            ForceFolders(form_.ProgramFolder() + "log");
            WriteTextFile(form_.ProgramFolder() + "log\\debug.txt", text, "a");
        } catch (const Exception&) {
            // A trace that cannot be written stops nothing.
        }
    }

    // Nothing is sent without an SSTP server. The script goes through the path for received SSTP
    // requests, marked as coming from the input box.
    void SendScript(const std::string& script) override
    {
        if (!form_.sstp())
            return;
        tsstprequest request;
        request.Script = script;
        form_.sstpreceived(request, tsstpgrammar::FlagNoDescript, tscriptorigin::inputbox);
    }

    void Communicate(const std::string& sentence) override
    {
        if (!form_.sstp())
            return;
        // The reply address is cleared first, so the user's sentence does not carry an earlier
        // reply address.
        form_.sstp()->communicatereplyaddress.clear();
        tsstprequest request;
        request.Sentence = sentence;
        request.Sender = "User";
        form_.sstpcommunicate(request, 0);
    }

    std::string Teach(const std::string& request) override
    {
        if (!form_.shiorihost())
            return std::string();
        // The module's answer plays as a script, and the status field of that response goes back
        // to the box.
        form_.PlayScript(form_.shiorihost()->SendRequest(request));
        return form_.shiorihost()->Fields().status;
    }

private:
    Tmainform& form_;
};

// Makes the box in the mode with the caption, unless one exists; true when it was made.
bool MakeInputBox(Tmainform& form, uint8_t mode, const std::string& caption)
{
    // Only one box exists at a time. An existing box is kept whatever its mode, and the caller
    // decides what to do with it.
    if (sstpclientform)
        return false;
    Tsstpclientform& box = Application().CreateForm<Tsstpclientform>(std::make_unique<tmainforminputbox>(form));
    sstpclientform = &box;
    box.mode = mode;
    box.SetCaption(caption);
    return true;
}

// Lifts the window into the topmost band and leaves its position and size as they are.
void ToTopmostBand(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

}  // namespace

void Tmainform::sstpsendbuttonClick()
{
    MakeInputBox(*this, inputsend, "SEND for " + ghost().sakuraname);
    // An existing box of any mode is still prepared, shown and brought forward.
    if (!sstpclientform)
        return;
    sstpclientform->Prepare();
    sstpclientform->Show();
    ToTopmostBand(sstpclientform->Handle());
    ShowWindow(sstpclientform->Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(sstpclientform->Handle());
}

void Tmainform::sstpcommunicatebuttonClick()
{
    if (MakeInputBox(*this, inputcommunicate, "COMMUNICATE for " + ghost().sakuraname)) {
        sstpclientform->Prepare();
        sstpclientform->Show();
    }
    // Only a newly created box is prepared and shown. An existing box just gets the focus.
    if (sstpclientform)
        SetForegroundWindow(sstpclientform->Handle());
}

void Tmainform::teachbuttonClick()
{
    if (!sstpclientform) {
        // `OnTeachStart` is raised only when no box is open yet.
        RaiseAndPlay("OnTeachStart", {}, texpansion::twice);
        // The answer may have opened a box of its own meanwhile.
        if (MakeInputBox(*this, inputteach, "Teach for " + ghost().sakuraname)) {
            sstpclientform->Prepare();
            sstpclientform->Show();
        }
    }
    if (!sstpclientform)
        return;
    ToTopmostBand(sstpclientform->Handle());
    SetForegroundWindow(sstpclientform->Handle());
}
