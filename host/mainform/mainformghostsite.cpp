#include "host/mainform/mainformghostsite.h"

#include "foundation/filehelpers.h"
#include "foundation/safepath.h"
#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloontext.h"

void tmainformghostsite::LoadBalloon(const std::string& balloonname)
{
    if (!form_.messageform)
        return;
    const bool fromprofile = balloonfromprofile_;
    balloonfromprofile_ = false;
    if (fromprofile && form_.messageform->loaded && BalloonFolderName(balloonname) == form_.messageform->balloonname)
        return;
    form_.messageform->balloonname = balloonname;
    form_.messageform->LoadBalloon();
}

void tmainformghostsite::SaveBalloonProfiles()
{
    if (form_.messageform)
        form_.messageform->SaveProfile();
}

void tmainformghostsite::SetBalloonCaptions(const std::string& first, const std::string& second)
{
    if (form_.messageform)
        ShowCaption(*form_.messageform, first);
    if (form_.messageformu)
        ShowCaption(*form_.messageformu, second);
}

HWND tmainformghostsite::BalloonWindow(int side)
{
    tballoonform* balloon = side == 0 ? static_cast<tballoonform*>(form_.messageform) : form_.messageformu;
    return balloon ? balloon->Handle() : nullptr;
}

HDC tmainformghostsite::BalloonPicture(int side)
{
    tballoonform* balloon = side == 0 ? static_cast<tballoonform*>(form_.messageform) : form_.messageformu;
    if (!balloon || !balloon->loaded)
        return nullptr;
    tsurface* image = balloon->Image(balloon->currentimage);
    return image ? image->ImageDC() : nullptr;
}

std::string tmainformghostsite::BalloonFolderName(const std::string& name) const
{
    return IsSafeNameComponent(name) && FolderExists(form_.ProgramFolder() + "balloon\\" + name) ? name : "default";
}
