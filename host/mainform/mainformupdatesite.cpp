// The main window's side of the network update and of the banner downloads: the site the update
// reaches the host through, and the entries of the menu and the clock.
#include "net/sstpserver.h"

#include "host/mainform/mainformupdatesite.h"

#include "classlib/application.h"
#include "foundation/texthelpers.h"
#include "host/balloons/balloonform.h"
#include "host/mainform/_mainform.h"
#include "host/modules/tai.h"
#include "host/modules/tpiro.h"
#include "host/modules/ttranslator.h"
#include "host/windows/aistateform.h"
#include "host/windows/stateform.h"

void tmainformupdatesite::CloseAiState()
{
    // Only an existing AI state window is freed; with none open nothing happens.
    if (form_.toolwindows().aistateform)
        Application().FreeForm(form_.toolwindows().aistateform);
}

void tmainformupdatesite::RepaintWindows()
{
    form_.UpdateWindows();
}

void tmainformupdatesite::AddStatusLine(const std::string& text)
{
    form_.AddStatusLine(text);
}

void tmainformupdatesite::AddOrReplaceStatusLine(const std::string& text, const std::string& key)
{
    // Without a status overlay the line is dropped.
    if (Tstateform* state = form_.stateform())
        state->AddOrReplaceLine(text, key);
}

void tmainformupdatesite::ShowProgress(int current, int total)
{
    // Progress lives on the main balloon only; without it the numbers are lost. E.g.
    // ShowProgress(3, 10) shows 3 of 10, and StepProgress(4) then moves only the current count.
    if (form_.messageform) {
        form_.messageform->progresscurrent = current;
        form_.messageform->progresstotal = total;
    }
}

void tmainformupdatesite::StepProgress(int current)
{
    if (form_.messageform)
        form_.messageform->progresscurrent = current;
}

std::string tmainformupdatesite::ModuleHomeUrl()
{
    // Empty when no conversation module is loaded, or when it gives no "homeurl".
    return form_.shiorihost() ? form_.shiorihost()->GetString("homeurl", "") : std::string();
}

std::string tmainformupdatesite::LocalMirrorsEntry()
{
    // Only a request from the local machine may name mirrors; a remote peer, or no server, gives
    // empty text.
    if (!form_.sstp() || !form_.sstp()->PeerIsLocal())
        return std::string();
    const tstringlistex& entries = form_.sstp()->entrylist;
    // Names and scripts alternate: only names are compared.
    for (int32_t i = 0; i + 1 < entries.Count(); i += 2)
        if (entries[i] == "#mirrors")
            return entries[i + 1];
    return std::string();
}

std::vector<tupdatemodule> tmainformupdatesite::ModulesOfFile(const std::string& filename)
{
    std::vector<tupdatemodule> modules;
    // The filename is compared as given against lower-cased names, so the caller passes it in
    // lower case. One file can match several modules; the break keeps the translator to one entry.
    for (const std::string& makoto : MakotoList(form_.CurrentShellDir(), form_.MasterDir())) {
        if (LowerText(ExtractFileName(makoto)) == filename) {
            modules.push_back(tupdatemodule::translator);
            break;
        }
    }
    if (filename == LowerText(ExtractFileName(ShioriName(form_.ghostname, form_.MasterDir(), form_.ProgramFolder()))))
        modules.push_back(tupdatemodule::shiori);
    if (filename == "piro.dll")
        modules.push_back(tupdatemodule::piro);
    return modules;
}

void tmainformupdatesite::ReleaseModule(tupdatemodule module)
{
    // Resetting the owning pointer releases that module's host; LoadModule with the same value
    // brings it back.
    switch (module) {
    case tupdatemodule::translator:
        form_.translator_.reset();
        break;
    case tupdatemodule::shiori:
        form_.shiorihost_.reset();
        break;
    case tupdatemodule::piro:
        form_.pirohost_.reset();
        break;
    }
}

void tmainformupdatesite::LoadModule(tupdatemodule module)
{
    switch (module) {
    case tupdatemodule::translator:
        form_.reloadtranslatorbuttonClick();
        break;
    case tupdatemodule::shiori:
        form_.LoadShiori();
        break;
    case tupdatemodule::piro:
        form_.LoadPiro();
        break;
    }
}

void tmainformupdatesite::ReloadSurfaces()
{
    form_.reloadsurfacebuttonClick();
}

void tmainformupdatesite::RemakeMenu()
{
    // The menu is rebuilt through the same path as a click on the remake-menu item.
    form_.ClickMenuItem("remakemenubutton");
}

void Tmainform::updatebuttonClick()
{
    networkupdate_->Run();
}

void Tmainform::DownloadBanners()
{
    // The queued banners are handed to the update's own downloader.
    networkupdate_->DownloadBanners(bannerqueue);
}
