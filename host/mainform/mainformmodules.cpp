// The main window's module role: the modules' loads at the ghost's start-up, and the one way
// the window and its sites ask the conversation module and play its answers.
#include "host/mainform/_mainform.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "classlib/timer.h"
#include "core/clock.h"
#include "core/messagebox.h"
#include "core/programend.h"
#include "core/scopeexit.h"
#include "foundation/imageloaders.h"
#include "foundation/timerex.h"
#include "host/characters/surfacehost.h"
#include "host/mainform/keroform.h"
#include "host/mainform/mainformmenu.h"
#include "host/mainform/mainformmodulesite.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/modules/tpiro.h"
#include "host/modules/ttranslator.h"

std::string Tmainform::AskModule(const std::string& request)
{
    return shiorihost_ ? shiorihost_->SendRequest(request) : std::string();
}

std::string Tmainform::AskEvent(const std::string& event, const std::vector<std::string>& references)
{
    return AskModule(EventRequest(event, references));
}

std::string Tmainform::AskEvent(const teventrequest& request)
{
    return AskModule(EventRequest(request));
}

void Tmainform::RaiseAndPlay(const std::string& event, const std::vector<std::string>& references, texpansion expansion)
{
    PlayAnswer(AskEvent(event, references), expansion);
}

void Tmainform::RaiseAndPlay(const teventrequest& request, texpansion expansion)
{
    PlayAnswer(AskEvent(request), expansion);
}

void Tmainform::PlayAnswer(const std::string& answer, texpansion expansion)
{
    if (answer.empty())
        return;
    PlayScript(expansion == texpansion::twice ? player_->Stage().modules.ExpandVariables(answer) : answer);
}

void Tmainform::StartUp()
{
    auto timed = [this](const std::string& stage, const std::function<void()>& work) {
        AddStatusLine(stage + ".");
        const uint32_t start = Clock().MultimediaMs();
        work();
        ReplaceStatusLine(stage + " - " + std::to_string(Clock().MultimediaMs() - start) + " ms.");
    };
    LoadGhost();
    // The shell's first pictures decode on worker threads while the modules load.
    tsurfacehost::PrefetchFirstPictures(ShellFolders());
    LoadShiori();
    if (FallbackGhostUnproven())
        StartFallbackGhost();
    timed("loading PIRO subsystem", [this] { LoadPiro(); });
    timed("loading MAKOTO subsystem", [this] { reloadtranslatorbuttonClick(); });
    reloadsurfacebuttonClick();
    // Both characters take the size and the shape of their current surfaces now: a boot script that
    // shows the surface a character already has changes nothing, and the second character is
    // placed from the first one's width, so the first must be sized before.
    for (int c = 0; c < 2; ++c)
        surfaces_->ChangeSurface(surfaces_->characters[size_t(c)].currentsurface, c, 4, -1);
    // The dress-up tree's rebuild gives a character its surface only where that differs from the
    // one just given (a current surface without a picture shows the default one).
    {
        const tscopeflag shaped(menus_->charactersshaped);
        timed("remaking menu", [this] {
            ClickMenuItem("remakemenubutton");
            ClickMenuItem("remakekisekaetreebutton");
        });
    }
    if (keroform)
        keroform->PlaceWindow();
    timer_->SetEnabled(true);
    animationtimer_->Start();
    // Every picture the start decoded ahead is taken by now: what is left goes.
    DropPrefetchedPictures();
    AddStatusLine("Materialize.");
}

// The ghost taken from the menu for a settings file that named none: when its module did not load,
// the next ghost of the menu that can start is loaded instead. The first whose module loads is
// the one the settings name from now on; when none does, the program ends as with no ghost at all.
void Tmainform::StartFallbackGhost()
{
    std::vector<std::string> tried{ghostname};
    while (!shiorihost_->Loaded()) {
        std::string next;
        for (const std::string& ghost : menus_->StartableMenuGhosts())
            if (std::find(tried.begin(), tried.end(), ghost) == tried.end()) {
                next = ghost;
                break;
            }
        if (next.empty()) {
            ShowMessageBox("....", "", MB_OK);
            throw ProgramEnd("no ghost whose module loads");
        }
        modulesite_->DebugLine("shiori module did not load: " + ghostname + "; starting " + next);
        tried.push_back(next);
        ghostname = next;
        LoadGhost();
        tsurfacehost::PrefetchFirstPictures(ShellFolders());
        LoadShiori();
    }
    FallbackGhostStarted();
    WriteCrashMarker(*Profile());
}

// Each host is freed (its module unloaded) before the new one is made: reset(new ...) would load
// the new module while the old one is still loaded.
void Tmainform::LoadShiori()
{
    shiorihost_.reset();
    shiorihost_.reset(new tai(MasterDir(), ghost().sakuraname, *modulesite_));
}

void Tmainform::SetShioriHost(std::unique_ptr<tai> host)
{
    shiorihost_ = std::move(host);
}

void Tmainform::LoadPiro()
{
    pirohost_.reset();
    // The program makes the second character's window before the main window loads its ghost;
    // a main window without one (made alone) tells the module 0.
    pirohost_.reset(new tpiro(MasterDir(), Handle(), keroform ? keroform->Handle() : nullptr, *modulesite_));
}

void Tmainform::reloadtranslatorbuttonClick()
{
    translator_.reset();
    translator_.reset(new ttranslator(CurrentShellDir(), MasterDir(), *modulesite_));
}
