#include "capture/capture_window.h"

#include <GLFW/glfw3.h>
#include <GL/gl.h>

#include "base/demo_state.h"
#include "capture/frame_clock.h"
#include "core/startup.h"
#include "core/timeline.h"

namespace {
std::string last_glfw_error;

void remember_glfw_error(int /*code*/, const char* description) {
    last_glfw_error = description ? description : "";
}

std::string because() { return last_glfw_error.empty() ? "" : ": " + last_glfw_error; }
}  // namespace

bool open_capture_window(std::string* error) {
    glfwSetErrorCallback(remember_glfw_error);
    if (!glfwInit()) {
        *error = "cannot open the X display" + because();
        return false;
    }
    // create_show_window sets only the show's four hints, so this one stays: a window of the
    // show's size, hints and context that the viewer never sees.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    if (!create_show_window()) {
        *error = "no OpenGL window on this display" + because();
        return false;
    }
    if (!set_up_scene()) {
        *error = "the logo texture or the cube could not be made";
        return false;
    }
    return true;
}

void draw_capture_frame(long frame, int fps) {
    hold_frame_time(capture_frame_time(frame, fps));
    render_frame();
}

void read_capture_frame(unsigned char* rgb) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, design_width, design_height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}
