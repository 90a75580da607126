// The main window's tool windows: the status overlay's lines, the banner of the menu hints, the
// load overlay, the AI state window and the inspector with the collision display.
#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "foundation/pdhthread.h"
#include "host/balloons/balloonform.h"
#include "host/mainform/keroform.h"
#include "host/modules/tai.h"
#include "host/characters/surfacehost.h"
#include "host/windows/aistateform.h"
#include "host/windows/bannerform.h"
#include "host/windows/cpuloadform.h"
#include "host/windows/inspectorform.h"
#include "host/windows/stateform.h"

// ---- Banner ----

void Tmainform::ApplicationHint()
{
    ShowHintBanner(bannerform, Application().Hint(), programfolder_);
}

void Tmainform::InstallHintHandler()
{
    Application().OnHint = [this] { ApplicationHint(); };
    // The characters stand on the right when the first balloon fits left of the first character.
    Tbannerform::GoesLeft = [this] { return messageform && static_cast<TForm*>(messageform)->ClientWidth() < Left(); };
}

// ---- Load overlay ----

void Tmainform::AttachLoadForm(Tcpuloadform* form)
{
    if (cpuloadform)
        cpuloadform->OnGone = nullptr;
    cpuloadform = form;
    if (stateform_)
        stateform_->RepaintLoadOverlay = nullptr;
    if (!form)
        return;
    form->OnGone = [this] {
        cpuloadform = nullptr;
        if (stateform_)
            stateform_->RepaintLoadOverlay = nullptr;
    };
    if (stateform_)
        stateform_->RepaintLoadOverlay = [form] { form->Repaint(); };
}

tloadsources Tmainform::LoadSources()
{
    tloadsources sources;
    sources.available = [this] { return pdhavailable; };
    sources.own = [this] { return cputhread ? cputhread->LastValue() : 0.0; };
    sources.idle = [this] { return idlethread ? idlethread->LastValue() : 0.0; };
    sources.workingset = [this] { return memorythread ? memorythread->LastValue() : 0.0; };
    sources.visible = [this] { return statevisible; };
    return sources;
}

// ---- Inspector and collision display ----

void Tmainform::debugwindowbuttonClick()
{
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

void Tmainform::InspectPosition(int x, int y)
{
    if (inspector)
        inspector->ShowPosition(x, y);
}

void Tmainform::InspectEvent(const std::string& event)
{
    if (inspector)
        inspector->AddEvent(event);
}

void Tmainform::collisionvisiblebuttonClick()
{
    surfaces_->collisionvisible = !surfaces_->collisionvisible;
    surfaces_->Paint(0);
    surfaces_->Paint(1);
}

// ---- AI state ----

void Tmainform::aigraphbuttonClick()
{
    if (aistateopen)
        return;
    // Set before the window is made: its growth handles messages, and a click meanwhile must
    // not open a second one.
    aistateopen = true;
    try {
        taistatesetup setup;
        setup.masterdir = MasterDir();
        setup.shelldir = CurrentShellDir();
        setup.status = shiorihost_ ? shiorihost_->GetStatus() : std::string();
        for (int32_t i = 0; i < recentwords.Count(); ++i)
            setup.recentwords.push_back(recentwords[i]);
        setup.ongone = [this] {
            aistateopen = false;
            aistateform = nullptr;
        };
        Taistateform& form = Application().CreateForm<Taistateform>(std::move(setup));
        if (!form.Destroying()) {
            aistateform = &form;
            form.Show();
        }
    } catch (...) {
        aistateopen = aistateform != nullptr;
        throw;
    }
}

void Tmainform::ReleaseToolWindows()
{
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
    if (aistateform)
        Application().FreeForm(aistateform);
    aistateform = nullptr;
}

void Tmainform::AttachStateForm(Tstateform* form)
{
    stateform_ = form;
    if (form)
        form->StateVisible = [this] { return statevisible; };
}

void Tmainform::AddStatusLine(const std::string& text)
{
    if (stateform_)
        stateform_->AddLine(text);
}

void Tmainform::ReplaceStatusLine(const std::string& text)
{
    if (stateform_)
        stateform_->ReplaceLastLine(text);
}
