#include "host/balloons/balloonposition.h"

#include <cstdint>

#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"
#include "balloonscript/scripttokenizer.h"

std::string StripMarkup(const std::string& name)
{
    std::string s = ReplaceAll(name, "\\\\", "\x01\x01");
    s = ReplaceAll(s, "\\%", "\x02\x02");
    s = DeleteAll(s, "\\");
    s = DeleteAll(s, "%");
    s = ReplaceAll(s, "\x01\x01", "\\\\");
    return ReplaceAll(s, "\x02\x02", "\\%");
}

int BalloonTopInside(int top, int height, int areatop, int areabottom)
{
    if (top + height > areabottom)
        top = areabottom - height;
    return top < areatop ? areatop : top;
}

tballoonposition PlaceBalloon(const tballoonplacement& in)
{
    tballoonposition out;
    out.image = in.current_image;
    if (in.windowposition_x == "center") {
        out.top = in.main_top + in.offset_y + in.windowposition_y - in.balloon_client_height;
        out.left = in.main_left - (in.balloon_client_width - in.main_client_width) / 2;
        return out;
    }
    const int wx = ArgumentNumber(in.windowposition_x, 0);
    out.top = in.main_top + in.offset_y + in.windowposition_y + (in.image0_height - in.current_image_height);
    if (in.main_centre_right_of_monitor_centre) {
        out.left = in.main_left - in.balloon_client_width + in.offset_x + wx;
        if (out.image % 2 != 0)
            out.image -= 1;
    } else {
        out.left = in.main_left + in.main_client_width - in.offset_x + wx;
        if (out.image % 2 == 0)
            out.image += 1;
    }
    return out;
}

tballoonposition PlaceKeroBalloon(const tballoonplacement& in)
{
    tballoonposition out;
    out.image = in.current_image;
    const bool right = in.main_centre_right_of_monitor_centre;
    if (in.windowposition_x == "center") {
        out.top = in.main_top + in.offset_y + in.windowposition_y - in.balloon_client_height;
        out.left = in.main_left - (in.balloon_client_width - in.main_client_width) / 2;
    } else {
        int32_t wx = 0;
        if (!ParseIntegerText(in.windowposition_x, wx))
            wx = 0;
        out.top = in.main_top + in.offset_y + in.windowposition_y + (in.image0_height - in.current_image_height);
        if (right)
            out.left = in.main_left + in.main_client_width - in.offset_x + wx;
        else
            out.left = in.main_left - in.balloon_client_width + in.offset_x + wx;
    }
    // The picture follows the side, centred or not.
    if (right && out.image % 2 == 0)
        out.image += 1;
    else if (!right && out.image % 2 != 0)
        out.image -= 1;
    return out;
}
