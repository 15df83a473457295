// The keyboard and the window mode: Escape ends the show, F11 switches between a centred
// window and full screen.
#include "core/input.h"

#include <GLFW/glfw3.h>

#include "base/demo_state.h"

namespace {
bool display_known() { return demo_state.primary_monitor && demo_state.video_mode; }
}

WindowPosition centred_window_position(int mode_width, int mode_height) {
    // Integer division truncates toward zero, so a mode one pixel smaller than the
    // window still puts it at the origin rather than at -1.
    return {(mode_width - design_width) / 2, (mode_height - design_height) / 2};
}

void on_key(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/) {
    // Auto-repeat would toggle full screen over and over while F11 is held.
    if (action != GLFW_PRESS) return;
    if (key == GLFW_KEY_ESCAPE) {
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    } else if (key == GLFW_KEY_F11 && display_known()) {
        demo_state.fullscreen = !demo_state.fullscreen;
        apply_window_mode();
    }
}

void apply_window_mode() {
    // Without a monitor there is nothing to go full screen on, and without its mode
    // nothing to centre on: the window stays where the window system put it.
    if (!display_known()) return;
    if (demo_state.fullscreen) {
        glfwSetWindowMonitor(demo_state.window, demo_state.primary_monitor, 0, 0,
                             design_width, design_height, GLFW_DONT_CARE);
        return;
    }
    glfwSetWindowMonitor(demo_state.window, nullptr, 0, 0, design_width, design_height,
                         GLFW_DONT_CARE);
    // Centred on the mode read at start-up, which the full-screen switch may have changed
    // since.
    const WindowPosition p =
        centred_window_position(demo_state.video_mode->width, demo_state.video_mode->height);
    glfwSetWindowPos(demo_state.window, p.x, p.y);
}
