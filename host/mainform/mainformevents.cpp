// The main window's input events: the mouse over the first character, the wheel, keys, the
// change of display mode, each told to the module.
#include "host/mainform/_mainform.h"

#include "classlib/menu.h"
#include "host/balloons/balloonform.h"
#include "host/mainform/keroform.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/characters/surfacehost.h"

namespace {

bool Held(const tscriptplayer& player)
{
    return player.networkbusy || player.modalbusy || player.playerstate == tscriptplayer::choicewait;
}

}  // namespace

teventrequest Tmainform::MouseRequest(const std::string& event, int x, int y, const std::string& third)
{
    teventrequest request(event);
    request.Reference(0, std::to_string(x)).Reference(1, std::to_string(y));
    request.Reference(2, third).Reference(3, "0");
    if (const tsurface* surface = surfaces_->store.Get(surfaces_->characters[0].patternsurface)) {
        std::string area;
        if (surface->HitTest(x, y, area))
            request.Reference(4, area);
    }
    return request;
}

void Tmainform::FormMouseMove(TShiftState shift, int x, int y)
{
    if ((x != lastmovex_ || y != lastmovey_) && !Held(*player_)) {
        lastmovex_ = x;
        lastmovey_ = y;
        InspectPosition(x, y);
        InspectEvent("OnMouseMove");
        if (!(shift & (ssLeft | ssRight | ssMiddle | ssShift | ssCtrl | ssAlt)) && !againstniseshiori)
            RaiseAndPlay(MouseRequest("OnMouseMove", x, y, "0"), texpansion::twice);
    }
    if ((shift & ssLeft) && !lockmove) {
        ReleaseCapture();
        SendMessageA(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    }
}

void Tmainform::FormMouseDown(TMouseButton button, TShiftState, int x, int y)
{
    if (Held(*player_))
        return;
    lastdownx_ = x;
    lastdowny_ = y;
    InspectEvent("OnMouseClick");
    if (button != TMouseButton::right) {
        RaiseAndPlay(MouseRequest("OnMouseClick", x, y, "0"), texpansion::twice);
        return;
    }
    // The second character's right button comes with the client height as y: its own menu opens
    // at the cursor.
    if (y == ClientHeight() && keroform) {
        POINT cursor{};
        GetCursorPos(&cursor);
        OpenHostMenu(*keroform->popupmenu2, *keroform, cursor.x, cursor.y, true);
        return;
    }
    OpenHostMenu(*popupmenu0, *this, Left() + x, Top() + y, true);
}

void Tmainform::FormDblClick()
{
    if (Held(*player_))
        return;
    InspectEvent("OnMouseDoubleClick");
    RaiseAndPlay(MouseRequest("OnMouseDoubleClick", lastdownx_, lastdowny_, "0"), texpansion::twice);
}

void Tmainform::MouseWheel(int keys, int delta, int screenx, int screeny)
{
    POINT p{screenx, screeny};
    ScreenToClient(Handle(), &p);
    if (messageform)
        static_cast<tadvancedform*>(messageform)->MouseWheel(keys, delta, screenx, screeny);
    RaiseAndPlay(MouseRequest("OnMouseWheel", p.x, p.y, std::to_string(delta)), texpansion::twice);
}

void Tmainform::FormKeyDown(WORD& key, TShiftState shift)
{
    if (key == VK_ESCAPE || (key == VK_F10 && (shift & ssShift))) {
        OpenHostMenu(*popupmenu0, *this, Left(), Top(), false);
        return;
    }
    int step = 0;
    switch (key) {
    case VK_UP: step = -4; break;
    case VK_PRIOR: step = -64; break;
    case VK_DOWN: step = 4; break;
    case VK_NEXT: step = 64; break;
    default: return;
    }
    if (messageform)
        messageform->ScrollTo(messageform->scrolloffset + step);
}

LRESULT Tmainform::WMDisplayChange(WPARAM wparam, LPARAM lparam)
{
    if (Left() > LOWORD(lparam))
        SetLeft(0);
    SetTop(Top() + 1);  // the surfaces put it back on the bottom line
    const LRESULT result = DefWindowProcA(Handle(), WM_DISPLAYCHANGE, wparam, lparam);
    RefreshBalloonRegions();
    PlayAnswer(AskModule(DisplayChangeRequest(static_cast<int>(wparam), LOWORD(lparam), HIWORD(lparam))),
               texpansion::twice);
    return result;
}

void Tmainform::RefreshBalloonRegions()
{
    for (tballoonform* balloon : {static_cast<tballoonform*>(messageform), static_cast<tballoonform*>(messageformu)}) {
        if (balloon) {
            balloon->ApplyRegion();
            balloon->Repaint();
        }
    }
}
