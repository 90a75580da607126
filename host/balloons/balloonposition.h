// Where a balloon stands beside its character, worked out from numbers alone: the side it takes,
// the image of that side, and a top kept inside the work area. The names the balloons show for the
// characters are cleaned here too. host/balloons/balloonplacement.h applies this to the windows.
#pragma once

#include <cstdint>
#include <string>

// A character name without markup: "\" and "%" removed, the escapes "\\" and "\%" kept.
std::string StripMarkup(const std::string& name);

// What the placement of a balloon beside its character reads. `main_...` describe the character's
// window; `main_centre_right_of_monitor_centre` is the side test of the character's own rule (see
// PlaceBalloon and PlaceKeroBalloon).
struct tballoonplacement {
    int main_left = 0, main_top = 0, main_client_width = 0;
    bool main_centre_right_of_monitor_centre = false;
    int offset_x = 0, offset_y = 0;
    std::string windowposition_x;  // "center" or a number
    int windowposition_y = 0;
    int balloon_client_width = 0, balloon_client_height = 0;
    int image0_height = 0, current_image_height = 0;
    int current_image = 0;
};
// The place is worked out in 64 bits: "windowposition.x" and "windowposition.y" may hold any 32-bit
// value, and added to the character's place they would overflow an int. BalloonLeftInside and
// BalloonTopInside bring it back onto the screen.
struct tballoonposition {
    int64_t left = 0, top = 0;
    int image = 0;
};
// The first balloon: left of a character right of the screen's middle (an even image), else right
// of it (an odd image); a centred balloon keeps its image.
tballoonposition PlaceBalloon(const tballoonplacement& in);
// Where the second balloon goes beside the second character: the mirror of the first balloon's
// placement. `main_*` are the second character's base position and client width here, and
// `main_centre_right_of_monitor_centre` tells that the monitor's centre lies at or right of the
// window's centre (the balloon then goes right of the character).
tballoonposition PlaceKeroBalloon(const tballoonplacement& in);
// The top nearest `top` that keeps a balloon of `height` between `areatop` and `areabottom`; its
// top stays visible when it is higher than the area.
int BalloonTopInside(int64_t top, int height, int areatop, int areabottom);
// The same across: the left nearest `left` that keeps a balloon of `width` between `arealeft` and
// `arearight`; its left edge stays visible when it is wider than the area.
int BalloonLeftInside(int64_t left, int width, int arealeft, int arearight);
