// The main window's modal dialogs: the settings dialog, the preference dialog and the about box,
// each opened from the menu and keeping the host busy while it is open.
#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "core/scopeexit.h"
#include "host/balloons/balloonform.h"
#include "host/dialogs/_preferenceform.h"
#include "host/dialogs/configform.h"
#include "host/dialogs/versiondialogs.h"
#include "host/mainform/keroform.h"
#include "host/windows/cpuloadform.h"
#include "host/windows/stateform.h"
#include "net/sstpserver.h"

#include <functional>
#include <utility>

void Tmainform::WhileModal(const std::function<void()>& show)
{
    // Counted apart from the script's own flag, which the end of a script playing meanwhile clears.
    tscriptplayer& modal = player();
    modal.OpenDialog();
    const tscopeexit busy([&modal] { modal.CloseDialog(); });
    show();
}

template <class Dialog, class Closed, class... Args>
int Tmainform::RunModal(Closed&& closed, Args&&... args)
{
    int result = 0;
    WhileModal([&] {
        {
            Dialog& dialog = Application().CreateForm<Dialog>(std::forward<Args>(args)...);
            const tscopeexit release([&dialog] { Application().FreeForm(&dialog); });
            result = dialog.ShowModal();
        }
        closed();
    });
    return result;
}

tconfigtargets Tmainform::ConfigTargets()
{
    tconfigtargets targets;
    targets.settings = this;
    targets.server = sstp_;
    targets.messagetimer = messagetimer2_;
    targets.characters = {this, keroform};
    targets.balloons = {messageform, messageformu_};
    targets.statuswindow = stateform();
    targets.loadwindow = toolwindows().cpuloadform;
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
    RunModal<Tconfigform>([this] { SaveProfile(); }, ConfigTargets());
}

void Tmainform::configurationexternalbuttonClick()
{
    UpdateWindows();
    tpreferencesite site;
    site.programfolder = ProgramFolder();
    site.languagefile = LanguageDir() + languagefilename;
    site.codepage = static_cast<unsigned>(codepage_);
    site.shellfolder = CurrentShellDir();
    site.masterfolder = MasterDir();
    site.mainwindow = Handle();
    RunModal<Tpreferenceform>([this] { SaveProfile(); }, site);
}

void Tmainform::firststaffbuttonClick()
{
    // The about box makes, shows and frees its window itself.
    WhileModal([this] {
        versiondialog().programfolder = ProgramFolder();
        versiondialog().Execute();
    });
}
