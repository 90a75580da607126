// A balloon put beside its character: the one placement both characters' windows call when the
// character, its surface or its balloon changes. The rules of the numbers are in
// host/balloons/balloonposition.h; this applies them to the windows.
#pragma once

#include <windows.h>

#include "host/balloons/balloonposition.h"

class tballoonform;
class tsurfacehost;

// The character a balloon goes beside, as its window tells it.
struct tballooncharacter {
    int character = 0;      // 0 the first, 1 the second
    HWND window = nullptr;  // its window: the monitor and work area the balloon stays on
    int left = 0, top = 0;  // where the character stands
    int clientwidth = 0;
};

// Moves the character's balloon beside it by the character's rule (PlaceBalloon for the first,
// PlaceKeroBalloon for the second), switching the balloon to the image of its side, and keeps it
// on the screen: vertically inside the work area, also beside a character too low for it (or one
// without pictures), and horizontally inside the character's monitor. Nothing while the balloon
// is missing or has no pictures loaded.
void PlaceBalloonBeside(const tballooncharacter& character, tballoonform* balloon, tsurfacehost& surfaces);
