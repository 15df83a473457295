// The show as a viewer meets it: the curtain over black, then the purple main scene whose
// cube turns and whose text scrolls while the logo stays where it is.
#include <gtest/gtest.h>

#include "keyboard.h"
#include "pause.h"
#include "scene.h"
#include "show_run.h"
#include "window_state.h"

namespace {
TEST(Show, RunsTheCurtainToAMovingPurpleSceneAndEndsOnEscape) {
    ShowRun run("--size 1920x1080");
    ASSERT_FALSE(run.window().empty());
    const Desktop& desktop = run.desktop();
    constexpr int left = 448, top = 156;
    ASSERT_EQ(wait_for_geometry(desktop, run.window(), {left, top, 1024, 768}),
              (Geometry{left, top, 1024, 768}));

    // Early on the bars close over black: blue-to-purple at the top and, in the same
    // colour, at the bottom, black in the middle.
    pause_for(0.6);
    const Screenshot early = take_screenshot(desktop);
    ASSERT_EQ(early.width, 1920);
    const auto bar = early.at(left + 512, top + 2);
    EXPECT_GT(bar.b, 100);
    EXPECT_EQ(bar.g, 0);
    EXPECT_TRUE(near(early.at(left + 512, top + 765), bar, 0));
    EXPECT_TRUE(near(early.at(left + 20, top + 384), {0, 0, 0}, 0));

    // After the curtain: the purple background, with the logo, the cube and the text on it.
    ASSERT_TRUE(wait_for_main_scene(desktop, left, top));
    const Screenshot late = take_screenshot(desktop);
    EXPECT_GT(pixels_unlike(late, left, top, kLogoArea, kPurple), 604 * 127 / 10);
    EXPECT_EQ(pixels_unlike(late, left, top, kCubeArea, kPurple), 164 * 168);
    EXPECT_GT(pixels_unlike(late, left, top, kTextBand, kPurple), 1000);

    // A moment later the cube has turned and the text has moved on; the logo, drawn the
    // same way every frame, has not changed a pixel.
    pause_for(0.5);
    const Screenshot later = take_screenshot(desktop);
    EXPECT_GT(pixels_changed(late, later, left, top, kCubeArea), 164 * 168 / 10);
    EXPECT_GT(pixels_changed(late, later, left, top, kTextBand), 1000);
    EXPECT_EQ(pixels_changed(late, later, left, top, kLogoArea), 0);

    focus_window(desktop, run.window());
    press_keys(desktop, "Escape");
    EXPECT_EQ(wait_for_exit(run.show(), 1.0), 0);
    EXPECT_EQ(output_of(run.show()), "");
}
}  // namespace
