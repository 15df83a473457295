// The keyboard and the window mode: Escape ends the show, F11 switches between a centred
// window and full screen, and the framebuffer size that each mode gives the picture.
#include "core/input.h"

#include <GLFW/glfw3.h>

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
// The centring is done in the monitor's own rectangle, which on a desktop of several
// monitors need not start at the desktop origin.
void centre_on(const PrimaryDisplay& display) {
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
    if (back.mode) centre_on(back);
}

void on_framebuffer_size(GLFWwindow* /*window*/, int width, int height) {
    // Read by the next frame's projections: a full screen that did not switch the mode
    // has the screen's size, into which the picture is fitted.
    demo_state.framebuffer_width = width;
    demo_state.framebuffer_height = height;
}
