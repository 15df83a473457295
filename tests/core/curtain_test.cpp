// The curtain, seen in frames the real timeline draws at chosen times.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "show_frames.h"

namespace {
const Rgb black{0, 0, 0};
const Rgb purple{77, 0, 77};
constexpr double first_frame = 0.75;  // the timer never reads 0 on the first frame

// e seconds into the curtain each bar is 384 sin(e) rows high, to the nearest row, in the
// colour (sin a, 0, cos a) for a = height / 384: blue, turning towards purple.
double height_at(double e) { return 384.0 * std::sin(e); }

Rgb bar_colour(double e) {
    const double a = height_at(e) / 384.0;
    return {static_cast<int>(std::lround(std::sin(a) * 255.0)), 0,
            static_cast<int>(std::lround(std::cos(a) * 255.0))};
}

int rows_of(double e) { return static_cast<int>(std::lround(height_at(e))); }

// The elapsed time the frame just drawn was drawn at, as the show worked it out (in single
// precision, from the held timer).
double drawn_at() { return demo_state.time_now - demo_state.curtain_start; }

// Only a height whose fraction is above a half tells rounding to nearest from rounding
// down, and only one below a half tells it from rounding up; the times below are chosen
// for fractions of 0.75 and 0.25.
void expect_fraction(double e, bool above_half) {
    const double fraction = height_at(e) - std::floor(height_at(e));
    EXPECT_EQ(fraction > 0.5, above_half)
        << "e " << e << ": the sample does not tell the roundings apart";
}
void expect_fraction_above_half(double e) { expect_fraction(e, true); }

// Top and bottom `rows` rows carry the bar colour across the whole width; a band of
// rows just inside them does not (the background, or what the scene put there).
void expect_bars(const Frame& f, double e) {
    const int rows = rows_of(e);
    const Rgb colour = bar_colour(e);
    EXPECT_EQ(f.count(0, 0, 1024, rows, colour, 2), 1024 * rows) << "upper bar, e " << e;
    EXPECT_EQ(f.count(0, 768 - rows, 1024, 768, colour, 2), 1024 * rows) << "lower bar, e " << e;
    if (rows < 384) {
        EXPECT_EQ(f.count(0, rows, 1024, rows + 1, colour, 2), 0) << "below the upper bar, e " << e;
        EXPECT_EQ(f.count(0, 767 - rows, 1024, 768 - rows, colour, 2), 0)
            << "above the lower bar, e " << e;
    }
}

TEST(Curtain, ClosesOverBlackInAColourFromBlueTowardsPurple) {
    prepare_show();
    frame_at(first_frame);
    EXPECT_EQ(demo_state.curtain_start, static_cast<float>(first_frame));
    EXPECT_EQ(read_frame().count(0, 0, 1024, 768, black, 0), 1024 * 768);  // bars of height 0
    // Heights of 95.25, 95.75, 275.25, 275.75, 370.75 and 380.75 rows, counted from the
    // curtain's start.
    const double start = demo_state.curtain_start;
    const struct {
        double at;
        bool above_half;
    } samples[] = {{0.2507, false}, {0.2520, true}, {0.7992, false},
                   {0.8011, true},  {1.3073, true}, {1.4406, true}};
    for (const auto& sample : samples) {
        frame_at(start + sample.at);
        const double e = drawn_at();
        expect_fraction(e, sample.above_half);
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
        EXPECT_EQ(f.count(0, 0, 1024, 768, bar_colour(M_PI / 2), 2), 1024 * 768);
    }
    EXPECT_TRUE(demo_state.cube_on);
    EXPECT_TRUE(demo_state.logo_on);
    EXPECT_EQ(demo_state.scroll_text, scroll_message);

    frame_at(demo_state.curtain_start + 1.9964);  // opening again: 349.75 rows
    {
        const Frame f = read_frame();
        const double e = drawn_at();
        expect_fraction_above_half(e);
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

// The switch comes with the first frame whose bars round to 384 rows, 384 sin e >= 383.5:
// frames at 383.25 and at 383.75 rows, on the way up, fall on either side of it (a
// threshold of 383 rows switches on the first, one of 384 exact rows on neither).
TEST(Curtain, SwitchesOnTheFirstFrameWhoseBarsRoundTo384Rows) {
    prepare_show();
    frame_at(first_frame);
    const double start = demo_state.curtain_start;
    frame_at(start + 1.5083);
    EXPECT_GT(height_at(drawn_at()), 383.0);
    EXPECT_LT(height_at(drawn_at()), 383.5) << "the sample does not tell the thresholds apart";
    EXPECT_FALSE(demo_state.cube_on);
    EXPECT_EQ(demo_state.scroll_text, nullptr);
    frame_at(start + 1.5347);
    EXPECT_GT(height_at(drawn_at()), 383.5);
    EXPECT_LT(drawn_at(), M_PI / 2);  // still rising
    EXPECT_TRUE(demo_state.cube_on);
    EXPECT_EQ(demo_state.scroll_text, scroll_message);
}

// On the way down the bars round to fewer than 384 rows again from 1.6219 s on. A frame
// just after that, with no frame at the meeting before it, makes the switch itself: the
// late switch comes with the first frame past the meeting, not at some later moment.
TEST(Curtain, TheFirstFramePastTheMeetingMakesAMissedSwitch) {
    prepare_show();
    frame_at(first_frame);
    const double start = demo_state.curtain_start;
    frame_at(start + 1.5083);
    EXPECT_FALSE(demo_state.logo_on);
    frame_at(start + 1.6250);
    EXPECT_GT(drawn_at(), M_PI / 2);
    EXPECT_LT(height_at(drawn_at()), 383.5) << "the sample is not past the meeting";
    EXPECT_TRUE(demo_state.logo_on);
    EXPECT_TRUE(demo_state.cube_on);
}

// The curtain ends with the first frame past pi seconds: half a millisecond before, the bars
// are 0.19 rows high and it runs on (ending once they round to no rows would end it here);
// half a millisecond after, it ends (waiting for a row below zero would not).
TEST(Curtain, EndsOnTheFirstFramePastPiSeconds) {
    prepare_show();
    frame_at(first_frame);
    const double start = demo_state.curtain_start;
    frame_at(start + M_PI / 2);
    frame_at(start + M_PI - 0.0005);
    EXPECT_LT(drawn_at(), M_PI) << "the sample is not before pi seconds";
    EXPECT_TRUE(demo_state.curtain_on);
    frame_at(start + M_PI + 0.0005);
    EXPECT_FALSE(demo_state.curtain_on);
    EXPECT_EQ(demo_state.curtain_start, 0.0f);
}

// The main scene as a viewer knows it: purple beside the cube, the cube in the middle, the
// logo's pixels added onto the purple across the top.
void expect_main_scene(const Frame& f, const char* when) {
    EXPECT_EQ(f.count(0, 200, 150, 600, purple, 1), 150 * 400)
        << "purple beside the cube, " << when;
    EXPECT_FALSE(near(f.at(512, 384), purple, 10)) << "no cube in the middle, " << when;
    EXPECT_FALSE(near(f.at(512, 384), black, 10)) << "no cube in the middle, " << when;
    const int logo_pixels = 604 * 127 - f.count(210, 16, 814, 143, purple, 2);
    EXPECT_GT(logo_pixels, 604 * 127 / 4) << "no logo across the top, " << when;
}

TEST(Curtain, AFrameThatStepsOverThePeakSwitchesOnceAndTheCurtainStillOpens) {
    prepare_show();
    // 1.40 s lies before the 0.1 s in which the bars meet, 1.70 s after it: the slow
    // frame between them would otherwise leave the picture black for good.
    frame_at(first_frame);
    const double start = demo_state.curtain_start;
    frame_at(start + 1.40);
    EXPECT_FALSE(demo_state.logo_on) << "switched before the peak";
    frame_at(start + 1.70);
    ASSERT_TRUE(demo_state.logo_on);
    EXPECT_TRUE(demo_state.cube_on);
    EXPECT_EQ(demo_state.scroll_text, scroll_message);
    EXPECT_EQ(demo_state.scroll_x, 1024.0f);
    {
        // The main scene already, between the bars: the purple background beside the cube,
        // not the black of the closing curtain.
        const Frame f = read_frame();
        const double e = drawn_at();
        expect_bars(f, e);
        const int rows = rows_of(e);
        EXPECT_EQ(f.count(0, rows, 150, 768 - rows, purple, 1), 150 * (768 - 2 * rows));
        EXPECT_EQ(f.count(0, rows, 1024, 768 - rows, black, 10), 0);
        EXPECT_FALSE(near(f.at(512, 384), purple, 10)) << "no cube in the middle";
    }
    // Once: the next frame moves the text on instead of putting it back at the edge.
    frame_at(start + 2.40);
    EXPECT_FLOAT_EQ(demo_state.scroll_x, 1024.0f - 270.0f * demo_state.time_delta);
    {
        const Frame f = read_frame();
        const double e = drawn_at();
        expect_bars(f, e);
        const int rows = rows_of(e);
        EXPECT_EQ(f.count(0, rows, 150, 768 - rows, purple, 1), 150 * (768 - 2 * rows));
    }
    frame_at(start + 3.2);  // sin < 0: the curtain ends
    EXPECT_FALSE(demo_state.curtain_on);
    frame_at(8.2);  // the cube's pose then keeps it below the logo
    expect_main_scene(read_frame(), "after the curtain");
}

TEST(Curtain, AFrameMoreThanAPeriodLateSwitchesAndEndsTheCurtainForGood) {
    prepare_show();
    frame_at(first_frame);
    // 7 s in, sin is rising again (384 sin 7 is 252 rows): bars of that height would close
    // a curtain that was over long ago.
    frame_at(demo_state.curtain_start + 7.0);
    EXPECT_FALSE(demo_state.curtain_on);
    EXPECT_EQ(demo_state.curtain_start, 0.0f);
    EXPECT_LT(demo_state.curtain_height, 0.0f);
    EXPECT_TRUE(demo_state.logo_on);
    EXPECT_TRUE(demo_state.cube_on);
    // The main scene already, and no bar anywhere.
    expect_main_scene(read_frame(), "the late frame itself");
    frame_at(8.2);
    expect_main_scene(read_frame(), "the frame after the late one");
    EXPECT_FALSE(demo_state.curtain_on);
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
