/*
 * Computes a balloon's place from numbers only. Each character's rule picks the side and the image
 * of that side. Shared helpers give the tops and the centred left in 64-bit sums, and SpanInside
 * pulls the result back onto the screen. StripMarkup cleans the character names separately.
 */
#include "host/balloons/balloonposition.h"

#include <cstdint>

#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"
#include "balloonscript/scripttokenizer.h"

std::string StripMarkup(const std::string& name)
{
    // The escaped pairs are swapped for placeholder pairs so that the deletes below leave them
    // whole, then swapped back. For example, `A\\B` stays `A\\B`, while `A\B%` becomes `AB`.
    std::string s = ReplaceAll(name, "\\\\", "\x01\x01");
    s = ReplaceAll(s, "\\%", "\x02\x02");
    s = DeleteAll(s, "\\");
    s = DeleteAll(s, "%");
    s = ReplaceAll(s, "\x01\x01", "\\\\");
    return ReplaceAll(s, "\x02\x02", "\\%");
}

namespace {

// The start nearest `start` that keeps a span of `length` between `low` and `high`, its start
// inside when it is longer than that.
int SpanInside(int64_t start, int length, int low, int high)
{
    // The high clamp comes first and the low clamp second, so a span longer than the area starts
    // at low. For example, with low 0 and high 1000, start 900 and length 300 give 700. Length
    // 1200 gives -200, which then becomes 0.
    if (start + length > high)
        start = static_cast<int64_t>(high) - length;
    // After both clamps, a start with a non-negative length lies between low and high minus
    // length, or equals low, so the narrowing cast keeps its value.
    return static_cast<int>(start < low ? low : start);
}

// The tops and the centred left both characters' rules share; every sum in 64 bits.
int64_t CentredTop(const tballoonplacement& in)
{
    // The balloon ends at the character's top, shifted by the offsets. For example, top 500,
    // offset_y 0, windowposition_y 10 and height 200 give 310.
    return int64_t{in.main_top} + in.offset_y + in.windowposition_y - in.balloon_client_height;
}

int64_t CentredLeft(const tballoonplacement& in)
{
    // Centres the balloon over the character. For example, left 400, character width 200 and
    // balloon width 300 give 400 - 50 = 350.
    return int64_t{in.main_left} - (int64_t{in.balloon_client_width} - in.main_client_width) / 2;
}

int64_t BesideTop(const tballoonplacement& in)
{
    // Lowered by how much shorter the current image is than image 0. For example, heights 200 and
    // 150 add 50, so the shorter image ends where image 0 would.
    return int64_t{in.main_top} + in.offset_y + in.windowposition_y + (int64_t{in.image0_height} - in.current_image_height);
}

}  // namespace

int BalloonTopInside(int64_t top, int height, int areatop, int areabottom)
{
    return SpanInside(top, height, areatop, areabottom);
}

int BalloonLeftInside(int64_t left, int width, int arealeft, int arearight)
{
    return SpanInside(left, width, arealeft, arearight);
}

tballoonposition PlaceBalloon(const tballoonplacement& in)
{
    tballoonposition out;
    out.image = in.current_image;
    // A centred first balloon keeps its image as it is; PlaceKeroBalloon still forces the side's
    // image.
    if (in.windowposition_x == "center") {
        out.top = CentredTop(in);
        out.left = CentredLeft(in);
        return out;
    }
    const int64_t wx = ArgumentNumber(in.windowposition_x, 0);
    out.top = BesideTop(in);
    if (in.main_centre_right_of_monitor_centre) {
        // Left side: the balloon's right edge meets the character's left edge, and offset_x moves
        // it back toward the character. An odd image becomes the even one of its pair, so 3
        // becomes 2.
        out.left = int64_t{in.main_left} - in.balloon_client_width + in.offset_x + wx;
        if (out.image % 2 != 0)
            out.image -= 1;
    } else {
        // Right side: the balloon starts at the character's right edge. An even image becomes the
        // odd one after it, so 0 becomes 1.
        out.left = int64_t{in.main_left} + in.main_client_width - in.offset_x + wx;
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
        out.top = CentredTop(in);
        out.left = CentredLeft(in);
    } else {
        int32_t wx = 0;
        // An unparsable windowposition.x counts as 0.
        if (!ParseIntegerText(in.windowposition_x, wx))
            wx = 0;
        out.top = BesideTop(in);
        if (right)
            out.left = int64_t{in.main_left} + in.main_client_width - in.offset_x + wx;
        else
            out.left = int64_t{in.main_left} - in.balloon_client_width + in.offset_x + wx;
    }
    // The picture follows the side, centred or not.
    if (right && out.image % 2 == 0)
        out.image += 1;
    else if (!right && out.image % 2 != 0)
        out.image -= 1;
    return out;
}
