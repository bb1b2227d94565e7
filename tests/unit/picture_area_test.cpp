/*
 * Checks that pictureArea gives the largest centred 4:3 rectangle in whole pixels for a
 * framebuffer, and an empty one at the origin when a side is zero or negative.
 */
#include "app/picture_area.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct AreaCase {
    const char* label;
    int fbWidth, fbHeight;
    int x, y, width, height;
};

// gtest finds this by argument lookup, so it must stay in the namespace of AreaCase; without it a
// failure would print the raw bytes of the struct.
void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.label;
}

class PictureAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(PictureAreaTest, LargestCentredFourByThree) {
    const AreaCase& c = GetParam();
    const PictureArea a = pictureArea(c.fbWidth, c.fbHeight);
    EXPECT_EQ(a.x, c.x);
    EXPECT_EQ(a.y, c.y);
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
}

// Divisions round down. 1001 x 601 gives a width of 601 * 4 / 3 = 801 and x = (1001 - 801) / 2 =
// 100; 3 x 1000 gives a height of 3 * 3 / 4 = 2 and y = 998 / 2 = 499. In the huge case the width
// times 3 is 6000000000, more than 32 bits hold, so the arithmetic must not be done in a 32-bit
// int.
INSTANTIATE_TEST_SUITE_P(Framebuffers, PictureAreaTest,
                         ::testing::Values(
                             // The sizes the command line asks for fill the whole framebuffer.
                             AreaCase{"requested_800x600", 800, 600, 0, 0, 800, 600},
                             AreaCase{"requested_640x480", 640, 480, 0, 0, 640, 480},
                             AreaCase{"requested_1024x768", 1024, 768, 0, 0, 1024, 768},
                             // Wider: bars left and right; taller: bars above and below.
                             AreaCase{"wide_screen_1920x1080", 1920, 1080, 240, 0, 1440, 1080},
                             AreaCase{"wide_screen_1600x900", 1600, 900, 200, 0, 1200, 900},
                             AreaCase{"dragged_wider", 1000, 600, 100, 0, 800, 600},
                             AreaCase{"screen_1280x1024", 1280, 1024, 0, 32, 1280, 960},
                             AreaCase{"dragged_taller", 800, 800, 0, 100, 800, 600},
                             // Odd sizes: whole pixels, the spare one on the far side.
                             AreaCase{"one_pixel_wider", 801, 600, 0, 0, 800, 600},
                             AreaCase{"odd_height", 1001, 601, 100, 0, 801, 601},
                             AreaCase{"thin_strip", 3, 1000, 0, 499, 3, 2},
                             AreaCase{"huge", 2000000000, 3, 999999998, 0, 4, 3},
                             AreaCase{"minimised", 0, 0, 0, 0, 0, 0},
                             AreaCase{"negative", -5, 600, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<AreaCase>& p) { return p.param.label; });

}  // namespace
