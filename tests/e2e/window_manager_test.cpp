// The show under a real window manager, openbox. The window gravity in the size hints is
// static, so openbox keeps the content area where the show puts it and draws its frame
// around it; it learns from the same hints that the window cannot be resized.
#include <gtest/gtest.h>

#include "keyboard.h"
#include "show_exit.h"
#include "show_run.h"
#include "window_state.h"

namespace {
TEST(WindowManager, KeepsTheWindowCentredAndFixedAndF11GoesFullScreenAndBack) {
    ShowRun run("--wm");
    ASSERT_FALSE(run.window().empty());
    const Desktop& desktop = run.desktop();
    EXPECT_EQ(wait_for_geometry(desktop, run.window(), kCentredWindow), kCentredWindow);
    const std::string actions = window_property(desktop, run.window(), "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;

    // Through the window manager full screen is a window state it grants, not a move.
    const Geometry screen = screen_geometry(desktop);
    focus_window(desktop, run.window());
    press_keys(desktop, "F11");
    EXPECT_EQ(wait_for_geometry(desktop, run.window(), screen), screen);
    EXPECT_NE(
        window_property(desktop, run.window(), "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN"),
        std::string::npos);
    press_keys(desktop, "F11");
    EXPECT_EQ(wait_for_geometry(desktop, run.window(), kCentredWindow), kCentredWindow);
    EXPECT_EQ(
        window_property(desktop, run.window(), "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN"),
        std::string::npos);

    expect_escape_ends_with_zero(run);
}

TEST(WindowManager, ClosingTheWindowThroughItEndsTheShowWithZero) {
    ShowRun run("--wm");
    ASSERT_FALSE(run.window().empty());
    // wmctrl asks openbox, which sends the window WM_DELETE_WINDOW as its close button would.
    EXPECT_EQ(run_on(run.desktop(), "wmctrl -c \"Vantrel - Tollmere\" && echo asked"), "asked\n");
    expect_closed_show_ends_with(run, 0, 5.0);
}
}  // namespace
