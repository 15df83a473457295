// The two keys the show listens to, pressed the way a keyboard presses them, with the
// window focused and no window manager in between.
#include <gtest/gtest.h>

#include "keyboard.h"
#include "scene.h"
#include "show_exit.h"
#include "show_run.h"
#include "window_state.h"

namespace {
class EscapeChord : public testing::TestWithParam<const char*> {};

TEST_P(EscapeChord, EndsTheShowWithZeroWithinASecond) {
    ShowRun run;
    ASSERT_FALSE(run.window().empty());
    expect_escape_ends_with_zero(run, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modifiers, EscapeChord,
                         testing::Values("shift+Escape", "ctrl+Escape", "alt+Escape"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('+'));
                         });

TEST(FullScreen, F11GoesFullScreenAtTheOriginThenBackCentredAndEscapeEndsIt) {
    ShowRun run;
    ASSERT_FALSE(run.window().empty());
    const Desktop& desktop = run.desktop();
    ASSERT_EQ(wait_for_geometry(desktop, run.window(), kCentredWindow), kCentredWindow);
    const Geometry screen = screen_geometry(desktop);
    focus_window(desktop, run.window());

    // The screen offers no 1024 x 768 mode, so full screen is the whole screen.
    press_keys(desktop, "F11");
    EXPECT_EQ(wait_for_geometry(desktop, run.window(), screen), screen);
    press_keys(desktop, "F11");
    EXPECT_EQ(wait_for_geometry(desktop, run.window(), kCentredWindow), kCentredWindow);

    press_keys(desktop, "F11");
    ASSERT_EQ(wait_for_geometry(desktop, run.window(), screen), screen);
    // The whole picture, scaled to the screen's height and centred, black at the sides.
    EXPECT_EQ(wait_for_fitted_main_scene(desktop), "");
    expect_escape_ends_with_zero(run);
}

TEST(FullScreen, OtherKeysDoNothingAndF11HeldDownSwitchesOnce) {
    ShowRun run;
    ASSERT_FALSE(run.window().empty());
    const Desktop& desktop = run.desktop();
    ASSERT_EQ(wait_for_geometry(desktop, run.window(), kCentredWindow), kCentredWindow);
    const Geometry screen = screen_geometry(desktop);
    const EventLog events(desktop, run.window());
    focus_window(desktop, run.window());

    // xev starts listening some time after it is started: F1, which the show ignores, is
    // pressed until xev has seen it.
    bool listening = false;
    for (int attempt = 0; attempt < 20 && !listening; ++attempt) {
        press_keys(desktop, "F1");
        listening = events.wait_for("KeyPress", "F1)", 1, 0.5);
    }
    ASSERT_TRUE(listening);
    press_keys(desktop, "F2 F3 F4 F5 F6 F7 F8 F9 F10 F12 Return space a");
    ASSERT_TRUE(events.wait_for("KeyRelease", " a)"));
    EXPECT_EQ(window_geometry(desktop, run.window()), kCentredWindow);
    EXPECT_TRUE(run.running());

    // Long enough for the server's autorepeat to send the window more presses.
    key_down(desktop, "F11");
    ASSERT_TRUE(events.wait_for("KeyPress", "F11)", 4)) << "the X server did not repeat F11";
    key_up(desktop, "F11");

    EXPECT_EQ(wait_for_geometry(desktop, run.window(), screen), screen);
    // Every change the window went through after reaching full screen kept it there: the
    // repeats did not switch back and forth.
    bool full = false;
    int changes_after_full = 0;
    for (const std::string& e : events.events()) {
        if (e.rfind("ConfigureNotify event", 0) != 0) continue;
        const bool is_full = e.find("(0,0), width " + std::to_string(screen.width) + ", height " +
                                    std::to_string(screen.height)) != std::string::npos;
        if (full) changes_after_full += !is_full;
        full = full || is_full;
    }
    EXPECT_TRUE(full);
    EXPECT_EQ(changes_after_full, 0) << events.events().size() << " events";

    press_keys(desktop, "F11");
    EXPECT_EQ(wait_for_geometry(desktop, run.window(), kCentredWindow), kCentredWindow);
}
}  // namespace
