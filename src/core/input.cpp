// The keyboard and the window mode: Escape ends the show, F11 switches between a centred
// window and full screen, and the framebuffer size that each mode gives the picture.
#include "core/input.h"

#include <GLFW/glfw3.h>
#include <pulse/rtclock.h>

#include "base/demo_state.h"
#include "core/full_screen_mode.h"

PrimaryDisplay primary_display() {
    // Either may be missing on an odd display, or once the monitor has been unplugged.
    PrimaryDisplay display{glfwGetPrimaryMonitor(), nullptr};
    if (display.monitor) display.mode = glfwGetVideoMode(display.monitor);
    return display;
}

WindowPosition centred_window_position(int mode_width, int mode_height, int frame_top) {
    // Integer division truncates toward zero, so a mode one pixel smaller than the
    // window still puts it at the origin rather than at -1.
    WindowPosition p{(mode_width - design_width) / 2, (mode_height - design_height) / 2};
    // On a monitor the content fits (1366 x 768, the common laptop panel) the frame's top,
    // its title bar, stays on it, or the window could not be dragged by it: the content
    // goes that much lower. openbox and i3 place the window where it is asked to be.
    if (mode_height >= design_height && p.y < frame_top) p.y = frame_top;
    return p;
}

void on_key(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/) {
    // Auto-repeat would toggle full screen over and over while F11 is held.
    if (action != GLFW_PRESS) return;
    if (key == GLFW_KEY_ESCAPE) {
        glfwSetWindowShouldClose(window, GLFW_TRUE);
        return;
    }
    if (key != GLFW_KEY_F11) return;
    // GLFW takes the window out of full screen itself when its monitor goes away: the
    // next F11 is then a switch into full screen again, not out of it.
    if (demo_state.fullscreen && !glfwGetWindowMonitor(window)) demo_state.fullscreen = false;
    if (!primary_display().mode) return;
    demo_state.fullscreen = !demo_state.fullscreen;
    apply_window_mode();
}

namespace {
// CLOCK_MONOTONIC in microseconds, as the sound side keeps it (GLFW's timer is set back once
// as the music starts, core/native_host.cpp).
long long now_us() { return static_cast<long long>(pa_rtclock_now()); }

// How long after leaving full screen a shift or shortening of the window by its frame's height
// is undone. mutter 48 makes it some 0.1 s after the switch; a second keeps clear of a user's
// own drag.
constexpr long long keep_placed_us = 1'000'000;

// The centring is done in the monitor's own rectangle, which on a desktop of several
// monitors need not start at the desktop origin.
WindowPosition centre_on(const PrimaryDisplay& display) {
    int monitor_x = 0, monitor_y = 0, frame_top = 0;
    glfwGetMonitorPos(display.monitor, &monitor_x, &monitor_y);
    // The window manager's frame above the content (_NET_FRAME_EXTENTS); 0 without one.
    // Back from full screen it may still say 0 (openbox clears it in full screen and sets
    // it again later), so the frame seen before holds.
    glfwGetWindowFrameSize(demo_state.window, nullptr, &frame_top, nullptr, nullptr);
    if (frame_top > demo_state.frame_top) demo_state.frame_top = frame_top;
    const WindowPosition p =
        centred_window_position(display.mode->width, display.mode->height, demo_state.frame_top);
    glfwSetWindowPos(demo_state.window, monitor_x + p.x, monitor_y + p.y);
    return {monitor_x + p.x, monitor_y + p.y};
}
}  // namespace

void apply_window_mode() {
    // Without a monitor there is nothing to go full screen on, and without its mode
    // nothing to centre on: the window stays where the window system put it.
    const PrimaryDisplay display = primary_display();
    if (!display.mode) return;
    if (demo_state.fullscreen) {
        // A window manager makes a window full screen on the monitor the window is on,
        // whichever monitor GLFW switched the mode of: the window is brought onto the
        // primary first, in case it was moved to another one.
        centre_on(display);
        switch_mode_for_full_screen(display.monitor);
        glfwSetWindowMonitor(demo_state.window, display.monitor, 0, 0, design_width, design_height,
                             GLFW_DONT_CARE);
        note_mode_in_full_screen(display.monitor);
        return;
    }
    make_room_for_mode_before_full_screen(glfwGetWindowMonitor(demo_state.window));
    glfwSetWindowMonitor(demo_state.window, nullptr, 0, 0, design_width, design_height,
                         GLFW_DONT_CARE);
    give_back_mode_switched_here();
    // Leaving full screen has given the monitor its own mode back, so the mode is read
    // again now: the one read above may still be the full-screen one.
    const PrimaryDisplay back = primary_display();
    if (!back.mode) return;
    const WindowPosition placed = centre_on(back);
    demo_state.placed_x = placed.x;
    demo_state.placed_y = placed.y;
    demo_state.keep_placed_until_us = now_us() + keep_placed_us;
    demo_state.puts_back_left = 3;
}

namespace {
// GNOME's mutter 48 (Debian 13) puts the window back from full screen where the show asks,
// and then, as its frame's title bar is drawn again, either moves the content by that bar's
// height, down (as if the position asked for were the frame's) or, on a loaded machine, up
// (the bar then off the screen's top), or keeps the frame's outline as it was without the bar
// and takes the bar's height off the content (1024 x 729): the window would come back lower
// each time, lose its bar, or show the picture shrunk. Only that shift or that loss, and only
// in the moments after the switch, is undone; any other change is the window manager's or
// the user's to make.
void put_back_if(GLFWwindow* window, bool shifted_or_shortened) {
    if (!shifted_or_shortened || demo_state.fullscreen ||
        now_us() > demo_state.keep_placed_until_us)
        return;
    // mutter shifts it once or twice a switch; one that went on answering every move so
    // would otherwise be moved back and forth for the whole second.
    if (--demo_state.puts_back_left < 0) return;
    // The size is asked for with the place: mutter holds a window to its size hints only when
    // asked for a size, and the bar's coming back during a move alone shortens the content.
    glfwSetWindowMonitor(window, nullptr, demo_state.placed_x, demo_state.placed_y, design_width,
                         design_height, GLFW_DONT_CARE);
}
}  // namespace

void on_window_pos(GLFWwindow* window, int x, int y) {
    const int shift = y - demo_state.placed_y;
    put_back_if(window, demo_state.frame_top > 0 && x == demo_state.placed_x &&
                            (shift == demo_state.frame_top || shift == -demo_state.frame_top));
}

void on_framebuffer_size(GLFWwindow* window, int width, int height) {
    // Read by the next frame's projections: a full screen that did not switch the mode
    // has the screen's size, into which the picture is fitted.
    demo_state.framebuffer_width = width;
    demo_state.framebuffer_height = height;
    put_back_if(window, demo_state.frame_top > 0 && design_height - height == demo_state.frame_top);
}
