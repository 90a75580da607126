// The main window's input events: the mouse over either character (both characters' windows
// tell it here), the first character's mouse, wheel and keys, the change of display mode, each
// told to the module.
#include "host/mainform/_mainform.h"

#include "classlib/menu.h"
#include "host/balloons/balloonform.h"
#include "host/mainform/keroform.h"
#include "host/modules/shiorirequest.h"
#include "host/characters/surfacehost.h"

// ---- Input over either character ----

bool Tmainform::CharacterInputHeld() const
{
    // Input over a character is held while the player waits on the network, while a modal dialog
    // is open or while a choice waits to be picked.
    const tscriptplayer& player = *player_;
    return player.networkbusy || player.modalbusy || player.playerstate == tscriptplayer::choicewait;
}

void Tmainform::RaiseMouseEvent(int character, const std::string& event, int x, int y, const std::string& third)
{
    // References: 0 and 1 are the client coordinates, 2 is the third value ("0" or the wheel
    // delta), 3 is the character. 4 is the hit area, set only when the pattern surface exists and
    // a hit test at the point succeeds.
    teventrequest request(event);
    request.Reference(0, std::to_string(x)).Reference(1, std::to_string(y));
    request.Reference(2, third).Reference(3, std::to_string(character));
    if (const tsurface* surface = surfaces_->store.Get(surfaces_->characters[size_t(character)].patternsurface)) {
        std::string area;
        if (surface->HitTest(x, y, area))
            request.Reference(4, area);
    }
    RaiseAndPlay(request, texpansion::twice);
}

// ---- The first character's window ----

void Tmainform::FormMouseMove(TShiftState shift, int x, int y)
{
    // Only a changed position passes, so two moves at (10,20) raise one event. While input is
    // held, the last position is not updated.
    if ((x != lastmovex_ || y != lastmovey_) && !CharacterInputHeld()) {
        lastmovex_ = x;
        lastmovey_ = y;
        toolwindows().InspectPosition(x, y);
        toolwindows().InspectEvent("OnMouseMove");
        // With any button or modifier down, the tool windows still see the move but the module
        // gets no OnMouseMove.
        if (!(shift & (ssLeft | ssRight | ssMiddle | ssShift | ssCtrl | ssAlt)) && !againstniseshiori)
            RaiseMouseEvent(0, "OnMouseMove", x, y, "0");
    }
    // A left drag hands the move loop to the system through SC_MOVE|HTCAPTION unless lockmove is
    // set. This runs even while input is held.
    if ((shift & ssLeft) && !lockmove) {
        ReleaseCapture();
        SendMessageA(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    }
}

void Tmainform::FormMouseDown(TMouseButton button, TShiftState, int x, int y)
{
    if (CharacterInputHeld())
        return;
    lastdownx_ = x;
    lastdowny_ = y;
    toolwindows().InspectEvent("OnMouseClick");
    if (button != TMouseButton::right) {
        RaiseMouseEvent(0, "OnMouseClick", x, y, "0");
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
    // The first character's menu opens at the click in screen coordinates: a window left of 100
    // and a click at x 30 give 130.
    OpenHostMenu(*popupmenu0_, *this, Left() + x, Top() + y, true);
}

void Tmainform::FormDblClick()
{
    if (CharacterInputHeld())
        return;
    toolwindows().InspectEvent("OnMouseDoubleClick");
    // The double click carries the position of the last accepted mouse down.
    RaiseMouseEvent(0, "OnMouseDoubleClick", lastdownx_, lastdowny_, "0");
}

void Tmainform::MouseWheel(int keys, int delta, int screenx, int screeny)
{
    // The balloon gets the screen point, while the event carries the client point, with the delta
    // as reference 2.
    POINT p{screenx, screeny};
    ScreenToClient(Handle(), &p);
    if (messageform)
        static_cast<tadvancedform*>(messageform)->MouseWheel(keys, delta, screenx, screeny);
    RaiseMouseEvent(0, "OnMouseWheel", p.x, p.y, std::to_string(delta));
}

void Tmainform::FormKeyDown(WORD& key, TShiftState shift)
{
    if (key == VK_ESCAPE || (key == VK_F10 && (shift & ssShift))) {
        // Escape or Shift+F10 opens the menu at the window's top-left corner, passing false where
        // mouse opens pass true.
        OpenHostMenu(*popupmenu0_, *this, Left(), Top(), false);
        return;
    }
    // Up and Down scroll the first balloon by 4, PageUp and PageDown by 64. Any other key returns
    // without scrolling.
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
    // The low word of lparam is the new horizontal resolution: with a left of 1500 and a new width
    // of 1280, the window moves to 0.
    if (Left() > LOWORD(lparam))
        SetLeft(0);
    SetTop(Top() + 1);  // the surfaces put it back on the bottom line
    // Default processing runs first. Then the balloons' regions are refreshed and the module is
    // told the new mode and size.
    const LRESULT result = DefWindowProcA(Handle(), WM_DISPLAYCHANGE, wparam, lparam);
    RefreshBalloonRegions();
    PlayAnswer(AskModule(DisplayChangeRequest(static_cast<int>(wparam), LOWORD(lparam), HIWORD(lparam))),
               texpansion::twice);
    return result;
}

void Tmainform::RefreshBalloonRegions()
{
    for (tballoonform* balloon : {static_cast<tballoonform*>(messageform), static_cast<tballoonform*>(messageformu_)}) {
        if (balloon) {
            balloon->ApplyRegion();
            balloon->Repaint();
        }
    }
}
