// The end of the show: the signals that end it and the screen given back before it goes.
#include "core/show_end.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "base/demo_state.h"
#include "core/full_screen_mode.h"

namespace {
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Atomic rather than volatile: the kernel may run the handler on the audio thread.
std::atomic<int> caught_signal = 0;
static_assert(std::atomic<int>::is_always_lock_free, "a store from a signal handler must not lock");

// Xlib's own handler prints the error and exits with 1. The error met in practice is the
// screen's own mode given back after something outside has made the screen too small for
// it (xrandr -s 800x600 while the show is full screen): the screen then keeps the mode set
// from outside, and the show goes on to end as it would have.
int ignore_x_error(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// Only records the signal: GLFW and Xlib may be in the middle of a call on the main thread,
// so the screen is given back by the frame loop, which reads the record every pass.
void on_ending_signal(int signal_number) {
    caught_signal.store(signal_number, std::memory_order_relaxed);
}
}  // namespace

void catch_ending_signals() {
    for (const int signal_number : ending_signals) {
        struct sigaction old_action = {};
        if (sigaction(signal_number, nullptr, &old_action) == 0 && old_action.sa_handler == SIG_IGN)
            continue;
        // Zero-filled, its mask is the empty set: no other signal is held off meanwhile.
        struct sigaction action = {};
        action.sa_handler = on_ending_signal;
        action.sa_flags = SA_RESTART;
        sigaction(signal_number, &action, nullptr);
    }
}

void ignore_x_errors() { XSetErrorHandler(ignore_x_error); }

int ending_signal() { return caught_signal.load(std::memory_order_relaxed); }

void give_screen_back() {
    GLFWmonitor* const monitor =
        demo_state.window ? glfwGetWindowMonitor(demo_state.window) : nullptr;
    if (monitor) {
        make_room_for_mode_before_full_screen(monitor);
        glfwSetWindowMonitor(demo_state.window, nullptr, 0, 0, design_width, design_height,
                             GLFW_DONT_CARE);
        // GLFW restores a mode it switched by a request that the process's end could
        // otherwise overtake; reading the mode back is a round trip, answered only after that
        // request is done.
        glfwGetVideoMode(monitor);
    }
    // Waits for the X server's answer itself.
    give_back_mode_switched_here();
}

void end_show() {
    // Not left to atexit: an exit from inside Xlib, on a lost connection or an X error,
    // must not call back into it.
    give_screen_back();
    const int signal_number = ending_signal();
    if (signal_number == 0) std::exit(0);
    // Ended as the signal would have ended it, so the parent sees that signal.
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigaction(signal_number, &by_default, nullptr);
    raise(signal_number);
    std::exit(128 + signal_number);  // not reached: the default action ends the process
}
