#include "host/balloons/balloonposition.h"

#include <gtest/gtest.h>

namespace {

TEST(BalloonPosition, StripMarkupAndPlacement)
{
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
    tballoonposition right = PlaceBalloon(in);
    EXPECT_EQ(right.left, 500 + 100 - 10 + 5);
    EXPECT_EQ(right.top, 300 + 20 + 2 + 10);
    EXPECT_EQ(right.image, 1);
    in.main_centre_right_of_monitor_centre = true;
    in.current_image = 3;
    tballoonposition left = PlaceBalloon(in);
    EXPECT_EQ(left.left, 500 - 200 + 10 + 5);
    EXPECT_EQ(left.image, 2);
    in.windowposition_x = "center";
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

}  // namespace
