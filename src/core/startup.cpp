// Start-up in its fixed order and the frame loop: every exit of start-up is decided here,
// the ends of the show in core/show_end.cpp.
#include "core/startup.h"

#include <GLFW/glfw3.h>
#include <cstdlib>

#include "audio/module_player.h"
#include "audio/stream.h"
#include "base/demo_state.h"
#include "core/input.h"
#include "core/native_host.h"
#include "core/scene.h"
#include "core/show_end.h"
#include "core/show_host.h"
#include "core/timeline.h"

void on_glfw_error(int /*code*/, const char* /*description*/) {
    // The show prints nothing; GLFW failures are seen through glfwInit and
    // glfwCreateWindow alone.
}

bool start_glfw_on_x11() {
#ifdef GLFW_PLATFORM
    // GLFW 3.4 carries a Wayland backend as well and takes it wherever WAYLAND_DISPLAY is
    // set, as in every GNOME or KDE session. The show is an X11 program (its full screen is
    // XRandR's, core/full_screen_mode.cpp): on a Wayland desktop it runs through Xwayland.
    // Trying Wayland at all would also print libwayland's complaint where no
    // XDG_RUNTIME_DIR is set, and the show prints nothing.
    glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_X11);
#endif
    return glfwInit() == GLFW_TRUE;
}

void set_window_hints() {
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 1);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
}

bool create_show_window() {
    set_window_hints();
    demo_state.window =
        glfwCreateWindow(design_width, design_height, "Vantrel - Tollmere",
                         demo_state.fullscreen ? primary_display().monitor : nullptr, nullptr);
    if (!demo_state.window) return false;
    glfwSetKeyCallback(demo_state.window, on_key);
    // Until the callback first tells otherwise the framebuffer is the window's 1024 x 768:
    // X11 has no scaling between the two.
    glfwSetFramebufferSizeCallback(demo_state.window, on_framebuffer_size);
    glfwSetWindowPosCallback(demo_state.window, on_window_pos);
    glfwMakeContextCurrent(demo_state.window);
    return true;
}

namespace {
void start_up() {
    if (!start_glfw_on_x11()) std::exit(1);
    glfwSetErrorCallback(on_glfw_error);
    ignore_x_errors();
    // A display that cannot give us a window or context is not an error of the show.
    if (!create_show_window()) std::exit(0);

    if (!set_up_scene()) std::exit(1);
    apply_window_mode();
    start_audio_output();
    create_module_player();
    show_host = native_host;
}
}  // namespace

void run_demo() {
    start_up();
    // Until here a signal ends the show at once, as by default: only the frame loop's F11
    // changes the screen's mode, so before it there is nothing to give back.
    catch_ending_signals();
    // No frame cap and no swap interval of our own: the driver's default paces the loop.
    while (!glfwWindowShouldClose(demo_state.window) && !ending_signal()) {
        // The one failure a frame can meet: the font could not be made.
        if (!render_frame()) {
            give_screen_back();
            std::exit(1);
        }
        glfwSwapBuffers(demo_state.window);
        glfwPollEvents();
    }
    // Nothing else is torn down: the audio thread is still inside its loop when the
    // process ends.
    end_show();
}
