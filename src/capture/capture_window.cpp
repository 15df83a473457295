#include "capture/capture_window.h"

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "base/demo_state.h"
#include "capture/frame_clock.h"
#include "capture/frame_size.h"
#include "core/startup.h"
#include "core/timeline.h"

namespace {
std::string last_glfw_error;

void remember_glfw_error(int /*code*/, const char* description) {
    last_glfw_error = description ? description : "";
}

std::string because() { return last_glfw_error.empty() ? "" : ": " + last_glfw_error; }

// Frames of another size than the window's are drawn into a framebuffer object of their
// size: a window larger than the screen would be drawn only where it lies on the screen.
bool drawing_off_window = false;

template <typename F>
F gl_function(const char* name) {
    return reinterpret_cast<F>(glfwGetProcAddress(name));
}

bool make_frame_target(std::string* error) {
    const std::string size =
        std::to_string(frame_size.width) + "x" + std::to_string(frame_size.height);
    const auto gen_framebuffers = gl_function<PFNGLGENFRAMEBUFFERSEXTPROC>("glGenFramebuffersEXT");
    const auto bind_framebuffer = gl_function<PFNGLBINDFRAMEBUFFEREXTPROC>("glBindFramebufferEXT");
    const auto gen_renderbuffers =
        gl_function<PFNGLGENRENDERBUFFERSEXTPROC>("glGenRenderbuffersEXT");
    const auto bind_renderbuffer =
        gl_function<PFNGLBINDRENDERBUFFEREXTPROC>("glBindRenderbufferEXT");
    const auto renderbuffer_storage =
        gl_function<PFNGLRENDERBUFFERSTORAGEEXTPROC>("glRenderbufferStorageEXT");
    const auto attach =
        gl_function<PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC>("glFramebufferRenderbufferEXT");
    const auto status =
        gl_function<PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC>("glCheckFramebufferStatusEXT");
    if (!glfwExtensionSupported("GL_EXT_framebuffer_object") || !gen_framebuffers ||
        !bind_framebuffer || !gen_renderbuffers || !bind_renderbuffer || !renderbuffer_storage ||
        !attach || !status) {
        *error = "this OpenGL has no framebuffer objects, which frames of " + size + " need";
        return false;
    }
    GLuint framebuffer = 0, buffers[2] = {0, 0};
    gen_framebuffers(1, &framebuffer);
    bind_framebuffer(GL_FRAMEBUFFER_EXT, framebuffer);
    gen_renderbuffers(2, buffers);
    const GLenum formats[2] = {GL_RGBA8, GL_DEPTH_COMPONENT24};
    const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0_EXT, GL_DEPTH_ATTACHMENT_EXT};
    for (int i = 0; i < 2; ++i) {
        bind_renderbuffer(GL_RENDERBUFFER_EXT, buffers[i]);
        renderbuffer_storage(GL_RENDERBUFFER_EXT, formats[i], frame_size.width, frame_size.height);
        attach(GL_FRAMEBUFFER_EXT, attachments[i], GL_RENDERBUFFER_EXT, buffers[i]);
    }
    if (status(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        *error = "this OpenGL cannot draw frames of " + size;
        return false;
    }
    // The show fits its design area into a framebuffer of any other size, as in a full
    // screen that did not switch the mode: drawn at the frame's size, not scaled after.
    demo_state.framebuffer_width = frame_size.width;
    demo_state.framebuffer_height = frame_size.height;
    drawing_off_window = true;
    return true;
}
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
    if ((frame_size.width != design_width || frame_size.height != design_height) &&
        !make_frame_target(error))
        return false;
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
    glReadBuffer(drawing_off_window ? GL_COLOR_ATTACHMENT0_EXT : GL_BACK);
    glReadPixels(0, 0, frame_size.width, frame_size.height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}
