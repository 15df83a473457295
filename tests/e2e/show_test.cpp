// The show as a viewer meets it: the curtain over black, then the purple main scene whose
// cube turns and whose text scrolls while the logo stays where it is.
#include <gtest/gtest.h>

#include "drawn_curtain.h"
#include "drawn_frames.h"
#include "scene.h"
#include "show_exit.h"
#include "show_run.h"
#include "window_state.h"

namespace {
TEST(Show, RunsTheCurtainToAMovingPurpleSceneAndEndsOnEscape) {
    ShowRun run("--size 1920x1080", false);
    const Desktop& desktop = run.desktop();
    // Rows for the first ten seconds: the curtain and well past it, even with late frames.
    run.launch({}, 10.0);
    ASSERT_FALSE(run.window().empty());
    constexpr int left = kCentredLeft, top = kCentredTop;
    ASSERT_EQ(wait_for_geometry(desktop, run.window(), kCentredWindow), kCentredWindow);

    // Every frame the show drew until one past the curtain's end at pi: the bars close over
    // black as deep as the show's clock says, in their colour from blue towards purple,
    // meet, open on the purple scene and are gone.
    const std::vector<DrawnFrame> frames =
        wait_for_drawn_frames(run.frames_file(), 3.3, kGiveUpAfter);
    const CurtainVerdict curtain = judge_curtain(frames);
    EXPECT_EQ(curtain.fault, "");
    EXPECT_GT(curtain.closing, 0) << "no frame drew the bars closing over black";
    EXPECT_GT(curtain.opening, 0) << "no frame drew the bars opening on the scene";
    EXPECT_GT(curtain.ended, 0) << "no frame came after the curtain's end";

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

// Where no login made a runtime folder (cron, a container, a bare root), the show runs and
// ends as anywhere else and prints nothing: a GLFW that looked for a Wayland compositor
// there would print libwayland's complaint that XDG_RUNTIME_DIR is not set.
TEST(Show, RunsAndEndsSilentlyWithoutARuntimeFolder) {
    ShowRun run("--size 1920x1080", false);
    run.launch({"", {}, {"XDG_RUNTIME_DIR"}});
    ASSERT_FALSE(run.window().empty());
    EXPECT_TRUE(wait_for_main_scene(run.desktop(), kCentredLeft, kCentredTop));
    expect_escape_ends_with_zero(run);
}
}  // namespace
