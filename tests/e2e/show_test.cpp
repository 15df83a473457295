// The show as a viewer meets it: the curtain over black, then the purple main scene whose
// cube turns and whose text scrolls while the logo stays where it is.
#include <gtest/gtest.h>

#include "scene.h"
#include "show_exit.h"
#include "show_run.h"
#include "window_state.h"

namespace {
TEST(Show, RunsTheCurtainToAMovingPurpleSceneAndEndsOnEscape) {
    ShowRun run("--size 1920x1080");
    ASSERT_FALSE(run.window().empty());
    const Desktop& desktop = run.desktop();
    constexpr int left = kCentredLeft, top = kCentredTop;
    ASSERT_EQ(wait_for_geometry(desktop, run.window(), kCentredWindow), kCentredWindow);

    // Early on the bars close over black: blue-to-purple at the top and, as deep and in
    // the same colour, at the bottom, black in the middle.
    const Screenshot early = wait_for_closing_curtain(desktop, left, top);
    ASSERT_EQ(early.width, 1920) << "no screenshot caught the bars closing";
    const CurtainBars bars = curtain_bars(early, left, top);
    EXPECT_GT(bars.colour.b, 100);
    EXPECT_EQ(bars.colour.g, 0);
    EXPECT_EQ(bars.lower_rows, bars.upper_rows);
    EXPECT_TRUE(near(bars.between, {0, 0, 0}, 0));
    EXPECT_EQ(pixels_unlike(early, left, top, {0, 0, 1024, bars.upper_rows}, bars.colour), 0);
    EXPECT_EQ(pixels_unlike(early, left, top, {0, 768 - bars.lower_rows, 1024, bars.lower_rows},
                            bars.colour),
              0);
    EXPECT_EQ(pixels_unlike(early, left, top, {0, bars.upper_rows, 1024, 768 - 2 * bars.upper_rows},
                            {0, 0, 0}),
              0);

    // After the curtain: the purple background, with the logo, the cube and the text on it.
    ASSERT_TRUE(wait_for_main_scene(desktop, left, top));
    const Screenshot late = take_screenshot(desktop);
    EXPECT_GT(pixels_unlike(late, left, top, kLogoArea, kPurple), 604 * 127 / 10);
    EXPECT_EQ(pixels_unlike(late, left, top, kCubeArea, kPurple), 164 * 168);
    EXPECT_GT(pixels_unlike(late, left, top, kTextBand, kPurple), 1000);

    // Later the cube has turned and the text has moved on; the logo, drawn the same way
    // every frame, has not changed a pixel.
    const Screenshot later = wait_for_movement(desktop, late, left, top);
    EXPECT_GT(pixels_changed(late, later, left, top, kCubeArea), 164 * 168 / 10);
    EXPECT_GT(pixels_changed(late, later, left, top, kTextBand), 1000);
    EXPECT_EQ(pixels_changed(late, later, left, top, kLogoArea), 0);

    expect_escape_ends_with_zero(run);
}
}  // namespace
