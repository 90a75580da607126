// The main window's item for the about box.
#include "host/mainform/_mainform.h"
#include "host/dialogs/versiondialogs.h"

void Tmainform::firststaffbuttonClick()
{
    // The guard marks the player modal-busy for the dialog's life and clears it on every way out,
    // an exception included.
    struct tmodalbusy {
        tscriptplayer& player;
        explicit tmodalbusy(tscriptplayer& p) : player(p) { player.SetModalBusy(true); }
        ~tmodalbusy() { player.SetModalBusy(false); }
    } busy(player());
    versiondialog().programfolder = ProgramFolder();
    versiondialog().Execute();
}
