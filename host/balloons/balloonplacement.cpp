#include "host/balloons/balloonplacement.h"

#include "foundation/systemhelpers.h"
#include "host/balloons/balloonform.h"
#include "host/characters/surfacehost.h"

void PlaceBalloonBeside(const tballooncharacter& character, tballoonform* balloon, tsurfacehost& surfaces)
{
    if (!balloon || !balloon->loaded)
        return;
    const bool second = character.character == 1;
    const tcharacterstate& state = surfaces.characters[second ? 1 : 0];
    tballoonplacement in;
    in.main_left = character.left;
    in.main_top = character.top;
    in.main_client_width = character.clientwidth;
    // The side test of each rule: the first balloon goes left of a character whose middle is right
    // of the screen's, the second right of one whose middle is on or left of it.
    const RECT monitor = surfaces.MonitorRect(character.window);
    const int monitorcentre = (monitor.left + monitor.right) / 2;
    const int centre = character.left + character.clientwidth / 2;
    in.main_centre_right_of_monitor_centre = second ? monitorcentre >= centre : centre > monitorcentre;
    in.offset_x = state.balloonoffsetx;
    in.offset_y = state.balloonoffsety;
    in.windowposition_x = balloon->balloonlayout.windowpositionx;
    in.windowposition_y = balloon->balloonlayout.windowpositiony;
    in.balloon_client_width = balloon->ClientWidth();
    in.balloon_client_height = balloon->ClientHeight();
    in.image0_height = balloon->Image0Height();
    tsurface* current = balloon->Image(balloon->currentimage);
    in.current_image_height = current ? current->ImageHeight() : 0;
    in.current_image = balloon->currentimage;
    const tballoonposition out = second ? PlaceKeroBalloon(in) : PlaceBalloon(in);
    if (out.image != balloon->currentimage)
        balloon->SelectBalloonImage(out.image);
    // Kept on the screen both ways, with the size of the picture of its side: down into the work
    // area, across into the character's monitor (a far "windowposition.x" would put it out of sight).
    const RECT area = surfaces.WorkAreaRect(character.window);
    MoveWindowTo(balloon->Handle(), BalloonLeftInside(out.left, balloon->ClientWidth(), monitor.left, monitor.right),
                 BalloonTopInside(out.top, balloon->ClientHeight(), area.top, area.bottom));
}
