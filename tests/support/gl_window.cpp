/*
 * Hands tests a current OpenGL context behind a hidden window, then copies its back buffer into
 * memory for pixel checks. Both readers take whichever context is current, so a window must be
 * opened first. Windows sit in function statics and are never destroyed, so GL objects a test
 * leaves behind outlast it.
 */
#include "gl_window.h"

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "base/demo_state.h"
#include "core/scene.h"
#include "core/startup.h"
#include "fitted_picture.h"

Rgb Frame::at(int x, int y) const {
    // Stored rows run bottom up, so y is flipped: in a 768-row frame, y = 0 reads row 767. Both
    // coordinates must lie inside the frame; nothing checks them.
    const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

int Frame::count(int x0, int y0, int x1, int y1, Rgb c, int tol) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (near(at(x, y), c, tol)) ++n;
    return n;
}

GLFWwindow* open_test_window() {
    static GLFWwindow* window = nullptr;
    if (window) {
        // A repeat call only switches context; GL state stays as earlier drawing left it.
        glfwMakeContextCurrent(window);
        return window;
    }
    if (!start_glfw_on_x11()) {
        ADD_FAILURE() << "glfwInit failed: is DISPLAY set to a running X server?";
        std::abort();
    }
    set_window_hints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(1024, 768, "test", nullptr, nullptr);
    if (!window) {
        ADD_FAILURE() << "no window or OpenGL context";
        std::abort();
    }
    glfwMakeContextCurrent(window);
    set_fixed_gl_state();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    return window;
}

GLFWwindow* open_sized_test_window(int width, int height) {
    // Comes first because it starts GLFW, which the window calls below need.
    open_test_window();
    static std::map<std::pair<int, int>, GLFWwindow*> windows;
    GLFWwindow*& window = windows[{width, height}];
    if (!window) {
        set_window_hints();
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(width, height, "test", nullptr, nullptr);
        if (!window) {
            ADD_FAILURE() << "no " << width << " x " << height << " window";
            std::abort();
        }
    }
    glfwMakeContextCurrent(window);
    // Reused windows get the state again too, unlike in open_test_window().
    set_fixed_gl_state();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    return window;
}

RgbImage read_framebuffer(int width, int height) {
    RgbImage image{width, height,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    std::vector<std::uint8_t> bottom_first(image.rgb.size());
    glFinish();
    // With the default alignment of 4, a 1366-pixel row of 4098 bytes would be padded to 4100 and
    // the read would overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_first.data());
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::copy_n(&bottom_first[static_cast<std::size_t>(height - 1 - y) * row], row,
                    &image.rgb[static_cast<std::size_t>(y) * row]);
    return image;
}

void reset_demo_state() { demo_state = DemoState{}; }

Frame read_frame() {
    // The size is fixed, so the 1024 x 768 window must be current.
    Frame f;
    f.width = 1024;
    f.height = 768;
    f.rgb.resize(static_cast<std::size_t>(f.width) * f.height * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, f.width, f.height, GL_RGB, GL_UNSIGNED_BYTE, f.rgb.data());
    return f;
}
