// The settings dialog opened from the main window's menu.
// winsock2.h comes before windows.h.
#include "net/sstpserver.h"

#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "host/balloons/balloonform.h"
#include "host/dialogs/configform.h"
#include "host/mainform/keroform.h"
#include "host/windows/stateform.h"

tconfigtargets Tmainform::ConfigTargets()
{
    tconfigtargets targets;
    targets.settings = this;
    targets.server = sstp;
    targets.messagetimer = messagetimer2;
    targets.characters = {this, keroform};
    targets.balloons = {messageform, messageformu};
    targets.statuswindow = stateform_;
    targets.alwaystrayiconinvisible = &alwaystrayiconinvisible;
    targets.language = language_.get();
    targets.codepage = textcodepage;
    targets.fonts = fonts;
    targets.layeredavailable = LayeredWindowsAvailable();
    return targets;
}

void Tmainform::configurationinternalbuttonClick()
{
    UpdateWindows();
    // The server refuses requests while the dialog is open; the flag drops whatever happens.
    player().SetModalBusy(true);
    struct tbusyend {
        Tmainform& form;
        ~tbusyend() { form.player().SetModalBusy(false); }
    } busyend{*this};
    Tconfigform& dialog = Application().CreateForm<Tconfigform>(ConfigTargets());
    struct tfree {
        Tconfigform& dialog;
        ~tfree() { Application().FreeForm(&dialog); }
    } release{dialog};
    dialog.ShowModal();
    SaveProfile();
}
