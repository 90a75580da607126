/*
 * Tests of the functions that place a balloon next to the main window. StripMarkup removes markup
 * characters from text. PlaceBalloon and PlaceKeroBalloon turn a tballoonplacement into a screen
 * left and top and a balloon image. BalloonLeftInside and BalloonTopInside then pull the place
 * back onto the screen. Expected values are written as the sums they come from, so each term can
 * be traced to a field of the input.
 */
#include "host/balloons/balloonposition.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(BalloonPosition, StripMarkupAndPlacement)
{
    // A lone backslash and a bare percent are dropped, while a doubled backslash and a backslash
    // before a percent stay.
    EXPECT_EQ(StripMarkup("a\\b%c\\\\d\\%e"), "abc\\\\d\\%e");

    tballoonplacement in;
    in.main_left = 500;
    in.main_top = 300;
    in.main_client_width = 100;
    in.offset_x = 10;
    in.offset_y = 20;
    in.windowposition_x = "5";
    in.windowposition_y = 2;
    in.balloon_client_width = 200;
    in.balloon_client_height = 150;
    in.image0_height = 150;
    in.current_image_height = 140;
    in.current_image = 0;
    // On the right: main_left + client width - offset_x + windowposition_x, and top adds
    // image0_height - current_image_height = 10; image 0 becomes 1.
    tballoonposition right = PlaceBalloon(in);
    EXPECT_EQ(right.left, 500 + 100 - 10 + 5);
    EXPECT_EQ(right.top, 300 + 20 + 2 + 10);
    EXPECT_EQ(right.image, 1);
    in.main_centre_right_of_monitor_centre = true;
    in.current_image = 3;
    // With the main window right of the monitor centre, the balloon goes to its left at main_left
    // - balloon width + offset_x; image 3 becomes 2.
    tballoonposition left = PlaceBalloon(in);
    EXPECT_EQ(left.left, 500 - 200 + 10 + 5);
    EXPECT_EQ(left.image, 2);
    in.windowposition_x = "center";
    // "center" centres the balloon on the main window, (200 - 100) / 2 = 50, and sets it the
    // balloon height above, keeping image 3.
    tballoonposition centre = PlaceBalloon(in);
    EXPECT_EQ(centre.left, 500 - 50);
    EXPECT_EQ(centre.top, 300 + 20 + 2 - 150);
    EXPECT_EQ(centre.image, 3);
}

TEST(BalloonPosition, BalloonPlacementMirrorsTheFirstCharacter)
{
    struct tcase {
        const char* wx;
        bool right;
        int image;
        int left, top, outimage;
    } cases[] = {
        {"0", true, 0, 100 + 50 - 5, 400 + 10 + 3 + (80 - 60), 1},
        {"7", true, 3, 100 + 50 - 5 + 7, 400 + 10 + 3 + (80 - 60), 3},
        {"0", false, 1, 100 - 120 + 5, 400 + 10 + 3 + (80 - 60), 0},
        {"-4", false, 2, 100 - 120 + 5 - 4, 400 + 10 + 3 + (80 - 60), 2},
        {"center", true, 0, 100 - (120 - 50) / 2, 400 + 10 + 3 - 90, 1},
        {"center", false, 3, 100 - (120 - 50) / 2, 400 + 10 + 3 - 90, 2},
    };
    // This balloon is mirrored from PlaceBalloon: it goes to the right when the main window is
    // right of the monitor centre. The right side gives an odd image (0 to 1, 3 stays) and the
    // left an even one (1 to 0, 3 to 2).
    for (const tcase& c : cases) {
        tballoonplacement in;
        in.main_left = 100;
        in.main_top = 400;
        in.main_client_width = 50;
        in.main_centre_right_of_monitor_centre = c.right;
        in.offset_x = 5;
        in.offset_y = 10;
        in.windowposition_x = c.wx;
        in.windowposition_y = 3;
        in.balloon_client_width = 120;
        in.balloon_client_height = 90;
        in.image0_height = 80;
        in.current_image_height = 60;
        in.current_image = c.image;
        const tballoonposition out = PlaceKeroBalloon(in);
        EXPECT_EQ(out.left, c.left) << c.wx << c.right;
        EXPECT_EQ(out.top, c.top) << c.wx << c.right;
        EXPECT_EQ(out.image, c.outimage) << c.wx << c.right;
    }
}

// "windowposition.x" and "windowposition.y" at the ends of 32 bits: the place is the exact sum, not
// a wrapped one, and the balloon is then kept on a 1280 x 1024 screen both ways, a balloon wider or
// higher than the screen with its left or top edge on it.
TEST(BalloonPosition, FarWindowPositionsStayOnTheScreen)
{
    struct tcase {
        const char* why;
        bool kero, right;
        const char* wx;
        int32_t wy;
        int width, height;
        // int64_t holds the exact sum, which can pass the 32-bit range, for example 969 + 90 +
        // 2147483647.
        int64_t left, top;
        int screenleft, screentop;
    } cases[] = {
        {"first, right of it, +2^31-1", false, false, "2147483647", 0, 250, 150, 969 + 100 - 10 + INT64_C(2147483647), 694 + 20,
         1280 - 250, 694 + 20},
        {"first, left of it, -2^31", false, true, "-2147483648", 0, 250, 150, 969 - 250 + 10 - INT64_C(2147483648), 694 + 20, 0,
         694 + 20},
        {"first, y +2^31-1", false, true, "0", INT32_MAX, 250, 150, 969 - 250 + 10, 694 + 20 + INT64_C(2147483647), 969 - 250 + 10,
         1024 - 150},
        {"first, y -2^31", false, true, "0", INT32_MIN, 250, 150, 969 - 250 + 10, 694 + 20 - INT64_C(2147483648), 969 - 250 + 10, 0},
        {"second, right of it, +2^31-1", true, true, "2147483647", 0, 220, 120, 969 + 100 - 10 + INT64_C(2147483647), 694 + 20,
         1280 - 220, 694 + 20},
        {"second, left of it, -2^31", true, false, "-2147483648", INT32_MIN, 400, 400, 969 - 400 + 10 - INT64_C(2147483648),
         694 + 20 - INT64_C(2147483648), 0, 0},
        {"wider and higher than the screen", false, true, "0", 0, 2000, 1100, 969 - 2000 + 10, 694 + 20, 0, 0},
        {"an ordinary place stays", false, true, "-5", 3, 250, 150, 969 - 250 + 10 - 5, 694 + 20 + 3, 969 - 250 + 10 - 5,
         694 + 20 + 3},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.why);
        tballoonplacement in;
        in.main_left = 969;
        in.main_top = 694;
        in.main_client_width = 100;
        in.main_centre_right_of_monitor_centre = c.right;
        in.offset_x = 10;
        in.offset_y = 20;
        in.windowposition_x = c.wx;
        in.windowposition_y = c.wy;
        in.balloon_client_width = c.width;
        in.balloon_client_height = c.height;
        // Equal image heights make the image-height term 0, so only the offsets and windowposition
        // move the balloon.
        in.image0_height = c.height;
        in.current_image_height = c.height;
        const tballoonposition out = c.kero ? PlaceKeroBalloon(in) : PlaceBalloon(in);
        EXPECT_EQ(out.left, c.left);
        EXPECT_EQ(out.top, c.top);
        // Left is clamped to 0 through 1280 - width; a balloon wider than the screen ends at 0.
        EXPECT_EQ(BalloonLeftInside(out.left, c.width, 0, 1280), c.screenleft);
        EXPECT_EQ(BalloonTopInside(out.top, c.height, 0, 1024), c.screentop);
    }
}

}  // namespace
