/*
 * Keeps the main window's tool windows in reach and wires their callbacks to the host: the hint
 * handler and banner side rule, the load overlay joined to the status overlay, the three counter
 * threads, the inspector and the AI state window. The windows are owned by the application; this
 * code holds raw pointers that each window's gone callback clears. Those callbacks are cut before
 * a window is freed here or the host ends, so none reaches a host that is gone. ReleaseToolWindows
 * and StopCounterThreads belong to the main window's end.
 */
#include "host/mainform/mainformwindows.h"

#include "classlib/application.h"
#include "foundation/pdhthread.h"
#include "host/balloons/balloonform.h"
#include "host/mainform/_mainform.h"
#include "host/mainform/keroform.h"
#include "host/modules/tai.h"
#include "host/characters/surfacehost.h"
#include "host/windows/aistateform.h"
#include "host/windows/bannerform.h"
#include "host/windows/cpuloadform.h"
#include "host/windows/inspectorform.h"
#include "host/windows/stateform.h"

// ---- Banner ----

void tmainformtoolwindows::ApplicationHint()
{
    ShowHintBanner(bannerform, Application().Hint(), form_.ProgramFolder());
}

void tmainformtoolwindows::InstallHintHandler()
{
    Application().OnHint = [this] { ApplicationHint(); };
    // The characters stand on the right when the first balloon fits left of the first character.
    Tbannerform::GoesLeft = [this] {
        // True when the balloon's client width is less than the window's left edge, e.g. a balloon
        // 300 wide fits left of a window at 400.
        return form_.messageform && static_cast<TForm*>(form_.messageform)->ClientWidth() < form_.Left();
    };
}

// ---- Load overlay ----

void tmainformtoolwindows::AttachLoadForm(Tcpuloadform* form)
{
    // The old load overlay's hook is cut first, so its later close cannot clear the new pointer.
    if (cpuloadform)
        cpuloadform->OnGone = nullptr;
    cpuloadform = form;
    // The status overlay's repaint hook is cut as well, and set again only for a non-null form.
    if (stateform_)
        stateform_->RepaintLoadOverlay = nullptr;
    if (!form)
        return;
    // When the load overlay goes, it clears this pointer and the status overlay's hook that
    // captured it.
    form->OnGone = [this] {
        cpuloadform = nullptr;
        if (stateform_)
            stateform_->RepaintLoadOverlay = nullptr;
    };
    if (stateform_)
        stateform_->RepaintLoadOverlay = [form] { form->Repaint(); };
}

tloadsources tmainformtoolwindows::LoadSources()
{
    tloadsources sources;
    // Each source is read when the overlay asks; a thread not yet started reports 0.
    sources.available = [this] { return pdhavailable; };
    sources.own = [this] { return cputhread ? cputhread->LastValue() : 0.0; };
    sources.idle = [this] { return idlethread ? idlethread->LastValue() : 0.0; };
    sources.workingset = [this] { return memorythread ? memorythread->LastValue() : 0.0; };
    sources.visible = [this] { return form_.statevisible; };
    return sources;
}

void tmainformtoolwindows::StartCounterThreads()
{
    // The threads start only with the counter library and only once: while cputhread exists a
    // second call returns.
    if (!pdhavailable || cputhread)
        return;
    cputhread = new tpdhthread("velmor", 500);
    idlethread = new tpdhthread("Idle", 500);
    memorythread = new tpdhmemorythread("velmor", 1000);
    cputhread->Start();
    idlethread->Start();
    memorythread->Start();
}

void tmainformtoolwindows::StopCounterThreads()
{
    // Each thread is told to stop and waited for before it is freed.
    for (tpdhthread** thread : {&memorythread, &idlethread, &cputhread}) {
        // Stopped in the reverse order of their start; null pointers are skipped, so a second call
        // does nothing.
        if (!*thread)
            continue;
        (*thread)->Terminate();
        (*thread)->WaitFor();
        delete *thread;
        *thread = nullptr;
    }
}

// ---- Inspector and collision display ----

void tmainformtoolwindows::debugwindowbuttonClick()
{
    // A second click closes an open inspector; the pointer and the hook are cleared before
    // freeing, so the gone callback is not called.
    if (inspector) {
        Tinspectorform* form = inspector;
        inspector = nullptr;
        form->OnGone = nullptr;
        Application().FreeForm(form);
        return;
    }
    Tinspectorform& form = Application().CreateForm<Tinspectorform>();
    inspector = &form;
    form.OnGone = [this] { inspector = nullptr; };
    // It takes the keys at once: Esc closes it.
    form.ShowActive();
}

void tmainformtoolwindows::InspectPosition(int x, int y)
{
    if (inspector)
        inspector->ShowPosition(x, y);
}

void tmainformtoolwindows::InspectEvent(const std::string& event)
{
    if (inspector)
        inspector->AddEvent(event);
}

void tmainformtoolwindows::collisionvisiblebuttonClick()
{
    tsurfacehost& surfaces = form_.surfaces();
    // Flips the display and repaints both characters at once.
    surfaces.collisionvisible = !surfaces.collisionvisible;
    surfaces.Paint(0);
    surfaces.Paint(1);
}

// ---- AI state ----

void tmainformtoolwindows::aigraphbuttonClick()
{
    if (aistateopen)
        return;
    // Set before the window is made: its growth handles messages, and a click meanwhile must
    // not open a second one.
    aistateopen = true;
    try {
        taistatesetup setup;
        setup.masterdir = form_.MasterDir();
        setup.shelldir = form_.CurrentShellDir();
        setup.status = form_.shiorihost() ? form_.shiorihost()->GetStatus() : std::string();
        for (int32_t i = 0; i < form_.recentwords.Count(); ++i)
            setup.recentwords.push_back(form_.recentwords[i]);
        setup.ongone = [this] {
            aistateopen = false;
            aistateform = nullptr;
        };
        Taistateform& form = Application().CreateForm<Taistateform>(std::move(setup));
        // A window that destroyed itself while being made is neither kept nor shown.
        if (!form.Destroying()) {
            aistateform = &form;
            form.Show();
        }
    } catch (...) {
        // After a failure the flag stays set only if the window was made and kept; the exception
        // then goes on to the caller.
        aistateopen = aistateform != nullptr;
        throw;
    }
}

void tmainformtoolwindows::ReleaseToolWindows()
{
    // Both global hooks are cleared so neither calls into this object after the window's end.
    if (Application().OnHint)
        Application().OnHint = nullptr;
    Tbannerform::GoesLeft = nullptr;
    ShowHintBanner(bannerform, std::string());
    // The windows that outlive this one no longer call it.
    if (inspector) {
        inspector->OnGone = nullptr;
        Application().FreeForm(inspector);
        inspector = nullptr;
    }
    // The status overlay may be gone already (it is made after this window): only the load
    // overlay's hook back into this window is cut.
    if (cpuloadform) {
        cpuloadform->OnGone = nullptr;
        cpuloadform = nullptr;
    }
    // The pointer is cleared here whatever the window's gone callback does.
    if (aistateform)
        Application().FreeForm(aistateform);
    aistateform = nullptr;
}

void tmainformtoolwindows::AttachStateForm(Tstateform* form)
{
    stateform_ = form;
    if (form)
        form->StateVisible = [this] { return form_.statevisible; };
}

void tmainformtoolwindows::AddStatusLine(const std::string& text)
{
    if (stateform_)
        stateform_->AddLine(text);
}

void tmainformtoolwindows::ReplaceStatusLine(const std::string& text)
{
    if (stateform_)
        stateform_->ReplaceLastLine(text);
}
