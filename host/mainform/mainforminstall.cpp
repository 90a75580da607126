// Files dropped on the main window and package installs: the window's entries, and the site
// the install flows work through.
#include "host/mainform/mainforminstall.h"
#include "host/services/networkupdate.h"

#include <shellapi.h>

#include "core/scopeexit.h"
#include "foundation/filehelpers.h"
#include "host/mainform/_mainform.h"
#include "host/mainform/keroform.h"
#include "host/mainform/mainformvariables.h"
#include "host/modules/tai.h"
#include "host/modules/tpiro.h"
#include "host/modules/ttranslator.h"
#include "balloonscript/variableexpander.h"

std::string tmainforminstallsite::Ask(const std::string& request)
{
    return form_.AskModule(request);
}

void tmainforminstallsite::PlayScript(const std::string& script)
{
    form_.PlayScript(script);
}

void tmainforminstallsite::WaitScriptEnd()
{
    form_.player().WaitScriptEnd();
}

void tmainforminstallsite::HoldBusy()
{
    // Counted with the open dialogs, apart from the script's own flag.
    form_.player().OpenDialog();
}

void tmainforminstallsite::ReleaseBusy()
{
    form_.player().CloseDialog();
}

std::string tmainforminstallsite::ExpandVariables(const std::string& script)
{
    return ::ExpandVariables(script, *form_.variables_);
}

std::string tmainforminstallsite::FindSstpEntry(const std::string& key)
{
    return form_.FindSstpEntry(key);
}

void tmainforminstallsite::PlayEntryScript(const std::string& script)
{
    form_.PlaySentScript(script, form_.SstpEntryOrigin());
}

std::string tmainforminstallsite::PiroFileDrop(const std::string& path)
{
    return form_.pirohost() ? form_.pirohost()->OnFileDrop(path) : std::string();
}

std::string tmainforminstallsite::ProgramFolder()
{
    return form_.ProgramFolder();
}

tinstallghost tmainforminstallsite::CurrentGhost()
{
    tinstallghost ghost;
    ghost.ghostdir = form_.ghostname.empty() ? std::string() : form_.GhostDir();
    ghost.shellrootdir = ghost.ghostdir.empty() ? std::string() : ghost.ghostdir + "shell\\";
    ghost.masterdir = form_.MasterDir();
    // As the ghost's last load read it ("nobody" when its description names none).
    ghost.mastersakuraname = form_.ghost().mastersakuraname;
    ghost.sakuraname = form_.ghost().sakuraname;
    return ghost;
}

std::string tmainforminstallsite::WindowName()
{
    return "mainform";
}

void tmainforminstallsite::ReleaseGhostModules()
{
    form_.translator_.reset();
    form_.pirohost_.reset();
    form_.shiorihost_.reset();
}

void tmainforminstallsite::RestoreGhostModules()
{
    form_.LoadShiori();
    form_.LoadPiro();
    form_.reloadtranslatorbuttonClick();
}

void tmainforminstallsite::ReloadGhost()
{
    // Where the characters stand and what they wear is kept first: the load below reads both
    // back from the profiles.
    form_.SaveShellLeft();
    if (form_.keroform)
        form_.keroform->SaveLeft();
    form_.SaveGhostProfile();
    if (form_.keroform)
        form_.keroform->SaveBindGroups();
    // The supplement may have changed any file of the ghost: the whole ghost is loaded again,
    // as a shell change does, and the conversation module let go for the install comes back.
    form_.LoadGhost();
    if (form_.keroform)
        form_.keroform->PlaceWindow();
    form_.LoadShiori();
    form_.reloadtranslatorbuttonClick();
    form_.reloadsurfacebuttonClick();
    form_.LoadPiro();
    form_.ClickMenuItem("remakekisekaetreebutton");
}

void tmainforminstallsite::RemakeMenu()
{
    // The ghost, shell and balloon submenus list what is installed now.
    form_.ClickMenuItem("remakemenubutton");
}

bool tmainforminstallsite::WriteUpdateList(const std::string& folder)
{
    return ::WriteUpdateList(folder);
}

bool tmainforminstallsite::SetWallpaperFile(const std::string& path, bool tile)
{
    return form_.SetWallpaperFile(path, tile);
}

void tmainforminstallsite::ShellOpen(const std::string& path)
{
    ShellExecuteA(form_.Handle(), "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

HWND tmainforminstallsite::Window()
{
    return form_.Handle();
}

bool tmainforminstallsite::Ending()
{
    return form_.ProgramEnding();
}

tpackageinstaller& Tmainform::Installer()
{
    if (!installer_) {
        installsite_.reset(new tmainforminstallsite(*this));
        installer_.reset(new tpackageinstaller(*installsite_));
    }
    return *installer_;
}

bool Tmainform::DropRefused()
{
    return ProgramEnding() || player().networkbusy || Installer().Busy();
}

void Tmainform::ShowDropTarget()
{
    if (Handle())
        DragAcceptFiles(Handle(), DropRefused() ? FALSE : TRUE);
}

void Tmainform::WMDropFiles(HDROP drop)
{
    // A drop is refused while a network flow runs (the install would run inside that flow's wait,
    // over the files it works on), while another drop or install is under way (inside its wait for
    // the ghost's talk), and once the program is ending. The window takes no drops meanwhile; this
    // one was already on its way. Its block is let go.
    if (drop && DropRefused()) {
        DragFinish(drop);
        return;
    }
    const tscopeexit shown([this] { ShowDropTarget(); });
    DragAcceptFiles(Handle(), FALSE);
    Installer().WMDropFiles(drop);
}

void Tmainform::InstallArchive(int kind, const std::string& archive)
{
    const tscopeexit shown([this] { ShowDropTarget(); });
    DragAcceptFiles(Handle(), FALSE);
    Installer().InstallArchive(kind == 0 ? tarchivekind::lha : tarchivekind::zip, archive);
}

bool Tmainform::OpenDroppedFile(const std::string& path)
{
    return Installer().OpenDroppedFile(path);
}

void Tmainform::DeleteTempMp3()
{
    Installer().DeleteTempMp3();
}
