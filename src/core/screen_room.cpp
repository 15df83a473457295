// Room on the X screen for the video mode that full screen gives back to its monitor.
//
// Switching the mode of one monitor leaves the X screen its size, but any later change made
// with xrandr (another monitor's mode changed or switched off, as a laptop's panel is when
// its lid closes) shrinks the screen to fit the monitors as they are then, the full-screen
// one in its small mode among them. GLFW then asks for the monitor's own mode back within
// that screen, the X server refuses it (an error the show ignores), and the monitor is left
// in the full-screen mode for good, however often F11 is pressed. So the screen is made big
// enough first, as xrandr itself would make it.
#include "core/screen_room.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace {
struct ModeSize {
    int width;
    int height;
};
ModeSize before_full_screen, in_full_screen;

ModeSize mode_size(GLFWmonitor* monitor) {
    const GLFWvidmode* const mode = glfwGetVideoMode(monitor);
    return mode ? ModeSize{mode->width, mode->height} : ModeSize{};
}
}  // namespace

void note_mode_before_full_screen(GLFWmonitor* monitor) { before_full_screen = mode_size(monitor); }

void note_mode_in_full_screen(GLFWmonitor* monitor) { in_full_screen = mode_size(monitor); }

void make_room_for_mode_before_full_screen(GLFWmonitor* monitor) {
    if (!monitor) return;
    // A monitor whose own mode was changed from outside keeps the mode it was given.
    const ModeSize now = mode_size(monitor);
    if (now.width != in_full_screen.width || now.height != in_full_screen.height) return;
    int x = 0, y = 0;
    glfwGetMonitorPos(monitor, &x, &y);
    Display* const display = glfwGetX11Display();
    const Window root = DefaultRootWindow(display);
    Window unused_root;
    int unused_x, unused_y;
    unsigned width = 0, height = 0, unused_border, unused_depth;
    XGetGeometry(display, root, &unused_root, &unused_x, &unused_y, &width, &height, &unused_border,
                 &unused_depth);
    const int room_width = std::max<int>(width, x + before_full_screen.width);
    const int room_height = std::max<int>(height, y + before_full_screen.height);
    if (room_width == static_cast<int>(width) && room_height == static_cast<int>(height)) return;
    // At the screen's own density, as xrandr keeps it.
    const int screen = DefaultScreen(display);
    XRRSetScreenSize(
        display, root, room_width, room_height,
        DisplayWidthMM(display, screen) * room_width / DisplayWidth(display, screen),
        DisplayHeightMM(display, screen) * room_height / DisplayHeight(display, screen));
}
