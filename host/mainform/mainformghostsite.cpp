/*
 * Gives the ghost manager its ghost site on the main window, mostly by passing each call on to
 * `Tmainform` and its two balloon windows. `messageform` is side 0 and `messageformu()` is side 1.
 * Most calls do nothing when that balloon window does not exist. `LoadBalloon` uses up the
 * one-shot flag that `BalloonLoadedFromProfile` sets, so the first load after a profile load can
 * be skipped.
 */
#include "host/mainform/mainformghostsite.h"

#include "foundation/filehelpers.h"
#include "foundation/safepath.h"
#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloontext.h"
#include "foundation/olvar.h"

#include <shellapi.h>

std::vector<tghostmenuitem> tmainformghostsite::GhostMenu(Tmainform& form)
{
    return form.menus().GhostMenuItems();
}

void tmainformghostsite::StartUp(Tmainform& form)
{
    form.StartUp();
}

void tmainformghostsite::LoadBalloon(const std::string& balloonname)
{
    if (!form_.messageform)
        return;
    // The flag is cleared before the comparison, so only the first call after a profile load can
    // be skipped. Later calls always reload.
    const bool fromprofile = balloonfromprofile_;
    balloonfromprofile_ = false;
    // The name is compared in the same form the balloon window resolves it. For example, a missing
    // "foo" resolves to "default", so a loaded "default" is not read again.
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
    if (form_.messageformu())
        ShowCaption(*form_.messageformu(), second);
}

HWND tmainformghostsite::BalloonWindow(int side)
{
    // Any side other than 0 means the second balloon.
    tballoonform* balloon = side == 0 ? static_cast<tballoonform*>(form_.messageform) : form_.messageformu();
    return balloon ? balloon->Handle() : nullptr;
}

HDC tmainformghostsite::BalloonPicture(int side)
{
    tballoonform* balloon = side == 0 ? static_cast<tballoonform*>(form_.messageform) : form_.messageformu();
    if (!balloon || !balloon->loaded)
        return nullptr;
    tsurface* image = balloon->Image(balloon->currentimage);
    return image ? image->ImageDC() : nullptr;
}

void tmainformghostsite::SetBalloonIcon(HICON icon)
{
    // Both balloons get the icon, and a side without a window is passed over.
    for (int side = 0; side < 2; ++side)
        if (HWND window = BalloonWindow(side))
            SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void tmainformghostsite::SecondBalloonWheel(int keys, int delta, int screenx, int screeny)
{
    // Through the window base: the balloon's wheel handler is its own business.
    if (tadvancedform* balloon = form_.messageformu())
        balloon->MouseWheel(keys, delta, screenx, screeny);
}

void tmainformghostsite::ScrollSecondBalloon(int lines)
{
    // The step is taken from the balloon's current offset, so a negative `lines` scrolls back.
    if (form_.messageformu())
        form_.messageformu()->ScrollTo(form_.messageformu()->scrolloffset + lines);
}

void tmainformghostsite::TellPeersGhostNames(Tmainform& form)
{
    ::TellPeersGhostNames(form.Handle());
}

void tmainformghostsite::OpenAddress(const std::string& address)
{
    ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

int tmainformghostsite::RandomBelow(int n)
{
    return ::RandomBelow(n);
}

std::string tmainformghostsite::BalloonFolderName(const std::string& name) const
{
    // Falls back to "default" when the name is not a safe path component or its folder under
    // "balloon\" is missing.
    return IsSafeNameComponent(name) && FolderExists(form_.ProgramFolder() + "balloon\\" + name) ? name : "default";
}
