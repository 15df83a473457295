// The show's hidden window and scene under capture: the frames drawn with the show's own
// render_frame (into a framebuffer object of the frame's size when it is not the window's,
// into a single pixel before --start) and read back through pixel buffer objects.
#include "capture/capture_window.h"

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

#include "base/demo_state.h"
#include "capture/frame_clock.h"
#include "capture/frame_size.h"
#include "capture/frame_writer.h"
#include "core/scene.h"
#include "core/show_host.h"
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

std::size_t frame_bytes() {
    return static_cast<std::size_t>(frame_size.width) * frame_size.height * 4;
}

// The read-back slots: pixel buffer objects (mapped while the frame writer reads them), or
// without them plain memory that glReadPixels fills at once.
struct ReadBack {
    PFNGLGENBUFFERSPROC gen_buffers;
    PFNGLBINDBUFFERPROC bind_buffer;
    PFNGLBUFFERDATAPROC buffer_data;
    PFNGLMAPBUFFERPROC map_buffer;
    PFNGLUNMAPBUFFERPROC unmap_buffer;
    bool buffer_objects;
    GLuint buffers[frame_slots];
    const unsigned char* mapped[frame_slots];
    unsigned char* memory[frame_slots];
};

ReadBack read_back;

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
bool set_up_read_back() {
    ReadBack& r = read_back;
    r.buffer_objects = glfwExtensionSupported("GL_ARB_pixel_buffer_object");
    if (r.buffer_objects) {
        r.gen_buffers = gl_function<PFNGLGENBUFFERSPROC>("glGenBuffersARB");
        r.bind_buffer = gl_function<PFNGLBINDBUFFERPROC>("glBindBufferARB");
        r.buffer_data = gl_function<PFNGLBUFFERDATAPROC>("glBufferDataARB");
        r.map_buffer = gl_function<PFNGLMAPBUFFERPROC>("glMapBufferARB");
        r.unmap_buffer = gl_function<PFNGLUNMAPBUFFERPROC>("glUnmapBufferARB");
        r.buffer_objects =
            r.gen_buffers && r.bind_buffer && r.buffer_data && r.map_buffer && r.unmap_buffer;
    }
    if (r.buffer_objects) {
        r.gen_buffers(frame_slots, r.buffers);
        for (GLuint b : r.buffers) {
            r.bind_buffer(GL_PIXEL_PACK_BUFFER_ARB, b);
            r.buffer_data(GL_PIXEL_PACK_BUFFER_ARB, frame_bytes(), nullptr, GL_STREAM_READ_ARB);
        }
        r.bind_buffer(GL_PIXEL_PACK_BUFFER_ARB, 0);
        return glGetError() == GL_NO_ERROR;
    }
    for (unsigned char*& m : r.memory) {
        m = static_cast<unsigned char*>(std::malloc(frame_bytes()));
        if (!m) return false;
    }
    return true;
}
}  // namespace

bool open_capture_window(std::string* error) {
    glfwSetErrorCallback(remember_glfw_error);
    if (!start_glfw_on_x11()) {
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
    if (!set_up_read_back()) {
        *error = "no buffers for the frames read back";
        return false;
    }
    return true;
}

bool draw_capture_frame(long frame, int fps, bool kept) {
    // A frame that is thrown away is drawn into a single pixel: the show's state moves on
    // exactly as in a full frame, all of it on the CPU, while the rasteriser has next to
    // nothing to fill.
    if (!kept) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    }
    hold_frame_time(frame_time_at(frame, fps));
    const bool drawn = render_frame();
    if (!kept) glDisable(GL_SCISSOR_TEST);
    return drawn;
}

void read_capture_frame(int slot) {
    ReadBack& r = read_back;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(drawing_off_window ? GL_COLOR_ATTACHMENT0_EXT : GL_BACK);
    if (!r.buffer_objects) {
        glReadPixels(0, 0, frame_size.width, frame_size.height, GL_BGRA, GL_UNSIGNED_BYTE,
                     r.memory[slot]);
        return;
    }
    r.bind_buffer(GL_PIXEL_PACK_BUFFER_ARB, r.buffers[slot]);
    if (r.mapped[slot]) r.unmap_buffer(GL_PIXEL_PACK_BUFFER_ARB);
    r.mapped[slot] = nullptr;
    glReadPixels(0, 0, frame_size.width, frame_size.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    r.bind_buffer(GL_PIXEL_PACK_BUFFER_ARB, 0);
}

const unsigned char* capture_frame_pixels(int slot) {
    ReadBack& r = read_back;
    if (!r.buffer_objects) return r.memory[slot];
    if (!r.mapped[slot]) {
        r.bind_buffer(GL_PIXEL_PACK_BUFFER_ARB, r.buffers[slot]);
        r.mapped[slot] = static_cast<const unsigned char*>(
            r.map_buffer(GL_PIXEL_PACK_BUFFER_ARB, GL_READ_ONLY_ARB));
        r.bind_buffer(GL_PIXEL_PACK_BUFFER_ARB, 0);
    }
    return r.mapped[slot];
}
