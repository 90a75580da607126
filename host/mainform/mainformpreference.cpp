// The main window's item for the preference dialog.
#include "classlib/application.h"
#include "host/mainform/_mainform.h"
#include "host/dialogs/_preferenceform.h"

namespace {

// `modalbusy` while a dialog is open, cleared also when the dialog fails.
struct tmodalbusy {
    tscriptplayer& player;
    explicit tmodalbusy(tscriptplayer& p) : player(p) { player.SetModalBusy(true); }
    ~tmodalbusy() { player.SetModalBusy(false); }
};

}  // namespace

void Tmainform::configurationexternalbuttonClick()
{
    UpdateWindows();
    tmodalbusy busy(player());
    tpreferencesite site;
    site.programfolder = ProgramFolder();
    site.languagefile = LanguageDir() + languagefilename;
    site.codepage = static_cast<unsigned>(codepage);
    site.shellfolder = CurrentShellDir();
    site.masterfolder = MasterDir();
    site.mainwindow = Handle();
    {
        Tpreferenceform& form = Application().CreateForm<Tpreferenceform>(site);
        struct tfree {
            Tpreferenceform& form;
            ~tfree() { Application().FreeForm(&form); }
        } release{form};
        form.ShowModal();
    }
    SaveProfile();
}
