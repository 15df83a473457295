#include "x_window.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <cstdio>
#include <string>

ScreenPoint x_window_position(GLFWwindow* window) {
    int ignored_x, ignored_y;
    glfwGetWindowPos(window, &ignored_x, &ignored_y);
    // By id: other tests may have windows of the same title on the shared screen.
    const std::string command =
        "xwininfo -id " + std::to_string(glfwGetX11Window(window)) + " 2>/dev/null";
    ScreenPoint p;
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) return p;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        std::sscanf(line, " Absolute upper-left X: %d", &p.x);
        std::sscanf(line, " Absolute upper-left Y: %d", &p.y);
    }
    pclose(out);
    return p;
}
