// Keys and the window mode, on a real window of the shared session's Xvfb screen.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "base/demo_state.h"
#include "core/input.h"
#include "core/startup.h"
#include "gl_window.h"
#include "rig_screen.h"
#include "x_window.h"

namespace {
// One row of the table below: the monitor's mode and the height of the window manager's frame go
// in, and x and y are the content's top-left corner expected back.
struct Centring {
    int mode_width, mode_height, frame_top, x, y;
};

// Centred, truncated toward zero; where the content fits the monitor but the window
// manager's frame (its top `frame_top` above the content) would stick out above it, that
// much lower.
TEST(WindowMode, CentringTruncatesTowardZeroAndKeepsTheFramesTopOnTheMonitor) {
    // At 1366 x 807 the 39 spare rows halve to 19.5, cut to 19; a frame of 20 would stick out by
    // one, so y becomes 20. At 810 the half is 21 and already leaves room. On 800 x 600 the
    // content does not fit, so (600 - 768) / 2 = -84 stands whatever the frame. At 1023 x 767 both
    // halves are -0.5 and must give 0, where rounding down would give -1.
    const Centring cases[] = {
        {kRigScreenWidth, kRigScreenHeight, 0, kCentredLeft, kCentredTop},
        {kRigScreenWidth, kRigScreenHeight, 20, kCentredLeft, kCentredTop},
        {1366, 768, 0, 171, 0},
        {1366, 768, 20, 171, 20},
        {1366, 768, 1, 171, 1},
        {1366, 807, 20, 171, 20},
        {1366, 808, 20, 171, 20},
        {1366, 810, 20, 171, 21},
        {1280, 1024, 0, 128, 128},
        {1280, 1024, 128, 128, 128},
        {1280, 1024, 129, 128, 129},
        {800, 600, 0, -112, -84},
        {800, 600, 20, -112, -84},
        {1023, 767, 20, 0, 0},
        {1365, 1023, 20, 170, 127},
        {720, 1440, 20, -152, 336},
        {1024, 768, 0, 0, 0},
        {1024, 768, 24, 0, 24},
    };
    for (const Centring& c : cases) {
        const WindowPosition p = centred_window_position(c.mode_width, c.mode_height, c.frame_top);
        EXPECT_EQ(p.x, c.x) << c.mode_width << "x" << c.mode_height << ", frame " << c.frame_top;
        EXPECT_EQ(p.y, c.y) << c.mode_width << "x" << c.mode_height << ", frame " << c.frame_top;
    }
}

// Returns void because gtest's ASSERT macros leave the function they stand in with a bare return.
// The order matters: GLFW must be running before a monitor can be asked for, and the window must
// exist before its mode is applied.
void open_show_window() {
    reset_demo_state();
    ASSERT_TRUE(start_glfw_on_x11());
    glfwSetErrorCallback(on_glfw_error);
    ASSERT_NE(primary_display().mode, nullptr);
    ASSERT_TRUE(create_show_window());
    apply_window_mode();
}

TEST(WindowMode, WindowOpensCentredOnTheScreen) {
    open_show_window();
    const ScreenPoint p = x_window_position(demo_state.window);
    EXPECT_EQ(p.x, kCentredLeft);
    EXPECT_EQ(p.y, kCentredTop);
    int width = 0, height = 0;
    glfwGetWindowSize(demo_state.window, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(glfwGetWindowAttrib(demo_state.window, GLFW_RESIZABLE), GLFW_FALSE);
}

TEST(Keys, OnlyPressesOfEscapeAndF11DoAnything) {
    open_show_window();
    GLFWwindow* w = demo_state.window;
    struct Event {
        int key, action, mods;
    };
    const Event ignored[] = {
        {GLFW_KEY_ESCAPE, GLFW_RELEASE, 0},
        {GLFW_KEY_ESCAPE, GLFW_REPEAT, 0},
        {GLFW_KEY_F11, GLFW_RELEASE, 0},
        {GLFW_KEY_F11, GLFW_REPEAT, 0},
        {GLFW_KEY_F1, GLFW_PRESS, 0},
        {GLFW_KEY_F10, GLFW_PRESS, 0},
        {GLFW_KEY_F12, GLFW_PRESS, 0},
        {GLFW_KEY_SPACE, GLFW_PRESS, 0},
        {GLFW_KEY_Q, GLFW_PRESS, GLFW_MOD_CONTROL},
        {GLFW_KEY_ENTER, GLFW_PRESS, GLFW_MOD_ALT},
    };
    // The handler is called directly, so keyboard focus plays no part. Nothing is reset between
    // rows: each must leave both flags false for the next.
    for (const Event& e : ignored) {
        on_key(w, e.key, 0, e.action, e.mods);
        EXPECT_FALSE(glfwWindowShouldClose(w)) << e.key << " " << e.action;
        EXPECT_FALSE(demo_state.fullscreen) << e.key << " " << e.action;
    }
    for (int mods : {0, GLFW_MOD_SHIFT, GLFW_MOD_CONTROL, GLFW_MOD_ALT,
                     GLFW_MOD_SHIFT | GLFW_MOD_CONTROL | GLFW_MOD_ALT}) {
        // The close flag stays set once Escape has set it, so without this line the later rounds
        // would pass even if their modifiers kept the key from working.
        glfwSetWindowShouldClose(w, GLFW_FALSE);
        on_key(w, GLFW_KEY_ESCAPE, 9, GLFW_PRESS, mods);
        EXPECT_TRUE(glfwWindowShouldClose(w)) << "mods " << mods;
        EXPECT_FALSE(demo_state.fullscreen);
    }
}

TEST(Keys, F11SwitchesToFullScreenAndBackToTheCentre) {
    open_show_window();
    GLFWwindow* w = demo_state.window;
    // Shift is held here but not on the way back, so F11 has to work both with and without it.
    on_key(w, GLFW_KEY_F11, 95, GLFW_PRESS, GLFW_MOD_SHIFT);
    EXPECT_TRUE(demo_state.fullscreen);
    EXPECT_EQ(glfwGetWindowMonitor(w), glfwGetPrimaryMonitor());
    const ScreenPoint full = x_window_position(demo_state.window);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    on_key(w, GLFW_KEY_F11, 95, GLFW_REPEAT, 0);  // held down: still full screen
    EXPECT_EQ(glfwGetWindowMonitor(w), glfwGetPrimaryMonitor());

    on_key(w, GLFW_KEY_F11, 95, GLFW_PRESS, 0);
    EXPECT_FALSE(demo_state.fullscreen);
    EXPECT_EQ(glfwGetWindowMonitor(w), nullptr);
    const ScreenPoint back = x_window_position(demo_state.window);
    EXPECT_EQ(back.x, kCentredLeft);
    EXPECT_EQ(back.y, kCentredTop);
}

// As GLFW does when the monitor of a full-screen window is unplugged: the window is
// taken out of full screen behind the show's back. (Without any monitor F11 does nothing,
// which only a screen whose output can be switched off shows: tests/e2e/desktops_test.cpp.)
TEST(Keys, F11AfterTheWindowWasTakenOutOfFullScreenGoesFullScreenAgain) {
    open_show_window();
    GLFWwindow* w = demo_state.window;
    on_key(w, GLFW_KEY_F11, 95, GLFW_PRESS, 0);
    ASSERT_EQ(glfwGetWindowMonitor(w), glfwGetPrimaryMonitor());
    // This puts the window in the same corner a full-screen one has, so the position checks below
    // could pass on a windowed one; the monitor check tells them apart.
    glfwSetWindowMonitor(w, nullptr, 0, 0, 1024, 768, GLFW_DONT_CARE);

    // A handler that merely flipped the flag left from the first press would clear it here and
    // leave the window as it is.
    on_key(w, GLFW_KEY_F11, 95, GLFW_PRESS, 0);
    EXPECT_TRUE(demo_state.fullscreen);
    EXPECT_EQ(glfwGetWindowMonitor(w), glfwGetPrimaryMonitor());
    const ScreenPoint full = x_window_position(demo_state.window);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
}
}  // namespace
