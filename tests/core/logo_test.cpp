// The logo where a viewer sees it: in a frame of the main scene the real timeline draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "bmp_file.h"
#include "show_frames.h"

namespace {
const Rgb purple{77, 0, 77};

Rgb added(Rgb a, Rgb b) {
    return {std::min(a.r + b.r, 255), std::min(a.g + b.g, 255), std::min(a.b + b.b, 255)};
}

TEST(Logo, LiesAtTwiceItsSizeCentredAcrossTheTopOfTheMainScene) {
    prepare_show();
    frame_at(0.75);             // the first frame: the curtain starts
    frame_at(0.75 + M_PI / 2);  // the bars meet: the main scene begins
    frame_at(0.75 + 3.2);       // the curtain has opened and ends
    ASSERT_FALSE(demo_state.curtain_on);
    ASSERT_TRUE(demo_state.logo_on);
    frame_at(8.2);  // the cube's pose then keeps it below row 250
    const Frame f = read_frame();
    const Picture logo = read_bmp(logo_bmp, logo_bmp_size);
    ASSERT_EQ(logo.width, 302);
    ASSERT_EQ(logo.height, 64);

    // 604 x 128 pixels, centred across the 1024 (from x = 210), its top 2% of the 768 rows
    // down (15.36). Each pixel shows the picture pixel its centre falls in, added onto the
    // purple; every other pixel of the band is the purple alone.
    const double left = (1024 - 2 * logo.width) / 2.0, top = 0.02 * 768;
    int mismatches = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 1024; ++x) {
            const double px = (x + 0.5 - left) / 2, py = (y + 0.5 - top) / 2;
            Rgb want = purple;
            if (px >= 0 && px < logo.width && py >= 0 && py < logo.height)
                want = added(purple, logo.at(static_cast<int>(px), static_cast<int>(py)));
            if (near(f.at(x, y), want, 2)) continue;
            if (mismatches++ == 0) first_x = x, first_y = y;
        }
    EXPECT_EQ(mismatches, 0) << "first at (" << first_x << ", " << first_y << ")";
}
}  // namespace
