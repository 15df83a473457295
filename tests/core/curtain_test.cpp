// The curtain, seen in frames the real timeline draws at chosen times.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "show_frames.h"

namespace {
const Rgb black{0, 0, 0};
const Rgb purple{77, 0, 77};
constexpr double first_frame = 0.75;  // the timer never reads 0 on the first frame

Rgb bar_colour(float e) {
    const float height = std::sin(e) * 384.0f;
    const float a = height * 0.0026041667f;
    return {static_cast<int>(std::lround(std::sin(a) * 255.0f)), 0,
            static_cast<int>(std::lround(std::cos(a) * 255.0f))};
}

int rows_of(float e) { return static_cast<int>(std::lround(std::sin(e) * 384.0f)); }

// Top and bottom `rows` rows carry the bar colour across the whole width; a band of
// rows just inside them does not (the background, or what the scene put there).
void expect_bars(const Frame& f, float e) {
    const int rows = rows_of(e);
    const Rgb colour = bar_colour(e);
    EXPECT_EQ(f.count(0, 0, 1024, rows, colour, 2), 1024 * rows) << "upper bar, e " << e;
    EXPECT_EQ(f.count(0, 768 - rows, 1024, 768, colour, 2), 1024 * rows) << "lower bar, e " << e;
    if (rows < 384) {
        EXPECT_EQ(f.count(0, rows, 1024, rows + 1, colour, 2), 0) << "below the upper bar, e " << e;
        EXPECT_EQ(f.count(0, 767 - rows, 1024, 768 - rows, colour, 2), 0) << "above the lower bar, e " << e;
    }
}

TEST(Curtain, ClosesOverBlackInAColourFromBlueTowardsPurple) {
    prepare_show();
    frame_at(first_frame);
    // The timer runs on between setting and reading it (more so under emulation).
    EXPECT_NEAR(demo_state.curtain_start, first_frame, 0.05);
    EXPECT_EQ(read_frame().count(0, 0, 1024, 768, black, 0), 1024 * 768);  // bars of height 0
    for (double at : {0.25, 0.8, 1.3, 1.45}) {
        frame_at(first_frame + at);
        // The timer runs on between setting and reading it: take the time the frame saw.
        const float e = demo_state.time_now - demo_state.curtain_start;
        const Frame f = read_frame();
        expect_bars(f, e);
        const int rows = rows_of(e);
        EXPECT_EQ(f.count(0, rows, 1024, 768 - rows, black, 0), 1024 * (768 - 2 * rows)) << e;
    }
    EXPECT_FALSE(demo_state.cube_on);
}

TEST(Curtain, MeetsThenOpensOnThePurpleSceneAndEndsForGood) {
    prepare_show();
    frame_at(first_frame);
    frame_at(first_frame + 1.0);
    frame_at(first_frame + M_PI / 2);
    {
        const Frame f = read_frame();
        EXPECT_EQ(f.count(0, 0, 1024, 768, bar_colour(static_cast<float>(M_PI / 2)), 2), 1024 * 768);
    }
    EXPECT_TRUE(demo_state.cube_on);
    EXPECT_TRUE(demo_state.logo_on);
    EXPECT_EQ(demo_state.scroll_text, scroll_message);

    frame_at(first_frame + 2.0);
    {
        const Frame f = read_frame();
        const float e = demo_state.time_now - demo_state.curtain_start;
        expect_bars(f, e);
        // Left of the cube, between the bars, the new background shows.
        const int rows = rows_of(e);
        EXPECT_EQ(f.count(0, rows, 300, 768 - rows, purple, 1), 300 * (768 - 2 * rows));
    }
    frame_at(first_frame + 3.0);
    frame_at(first_frame + 3.2);  // sin < 0: the curtain ends with this frame
    EXPECT_FALSE(demo_state.curtain_on);
    EXPECT_EQ(demo_state.curtain_start, 0.0f);
    const float last_height = demo_state.curtain_height;
    EXPECT_LT(last_height, 0.0f);
    frame_at(first_frame + 3.2 + M_PI / 2);  // would be a peak again, were it still running
    const Frame f = read_frame();
    EXPECT_EQ(f.count(0, 0, 200, 768, purple, 1), 200 * 768);
    EXPECT_EQ(demo_state.curtain_height, last_height);
}

TEST(Curtain, TooFewFramesAroundThePeakKeepThePictureBlack) {
    prepare_show();
    // Frames 0.25 s apart step over the 0.1 s in which the bars meet (1.45 s, then 1.7 s),
    // with room for the timer running on between setting and reading it.
    for (double e : {0.0, 0.45, 0.95, 1.45, 1.7, 1.95, 2.45, 2.95, 3.3, 3.8}) frame_at(first_frame + e);
    EXPECT_FALSE(demo_state.cube_on);
    EXPECT_FALSE(demo_state.curtain_on);
    EXPECT_EQ(read_frame().count(0, 0, 1024, 768, black, 0), 1024 * 768);
}

TEST(Curtain, NoBarsWhileItsStartIsZero) {
    prepare_show();
    frame_at(first_frame);
    demo_state.curtain_start = 0.0f;
    frame_at(first_frame + M_PI / 2);
    EXPECT_EQ(read_frame().count(0, 0, 1024, 768, black, 0), 1024 * 768);
    EXPECT_TRUE(demo_state.curtain_on);  // never ends either
    EXPECT_FALSE(demo_state.cube_on);
}

TEST(Curtain, EveryFrameAtThePeakRestartsTheScroller) {
    prepare_show();
    frame_at(first_frame);
    for (double e : {1.53, 1.56, 1.59, 1.605}) {
        frame_at(first_frame + e);
        EXPECT_EQ(demo_state.scroll_x, 1024.0f) << e;
    }
    frame_at(first_frame + 1.7);  // the first frame after the peak draws at the right edge
    EXPECT_FLOAT_EQ(demo_state.scroll_x, 1024.0f - 270.0f * demo_state.time_delta);
}
}  // namespace
