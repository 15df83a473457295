#pragma once
// The two keys the show listens to, and the window mode they switch.

struct GLFWwindow;
struct GLFWmonitor;
struct GLFWvidmode;

struct WindowPosition {
    int x;
    int y;
};

// GLFW's primary monitor and its current video mode, asked for whenever they are needed and
// never kept: GLFW frees both when that monitor is unplugged. The mode is null without a
// monitor, or when GLFW cannot tell it.
struct PrimaryDisplay {
    GLFWmonitor* monitor;
    const GLFWvidmode* mode;
};
PrimaryDisplay primary_display();

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods);
// GLFW's framebuffer size callback: keeps demo_state's framebuffer size current, and undoes
// a window manager's own shortening of the window just back from full screen.
void on_framebuffer_size(GLFWwindow* window, int width, int height);
// GLFW's window position callback: undoes a window manager's own shift of the window just
// back from full screen.
void on_window_pos(GLFWwindow* window, int x, int y);
void apply_window_mode();
// Upper-left corner of the 1024 x 768 content area centred in a mode of this size,
// measured from the monitor's own upper-left corner; lower where the window manager's
// frame, `frame_top` pixels above the content, would otherwise stick out above a monitor
// the content fits.
WindowPosition centred_window_position(int mode_width, int mode_height, int frame_top);
