// Preloaded into the real show, this stops the whole process with SIGSTOP, as a stalled
// machine would, right after it has shown a frame whose curtain has not yet met: the first
// one at least STALL_PROBE_AT seconds into the show, or, where frames come so slowly
// (emulated, on a loaded machine) that the next one might already land at the peak, the
// last one before it. It writes that frame's time into the show to STALL_PROBE_LOG before
// stopping; the test sees the stop, holds it as long as it must and sends SIGCONT.
//
// The show reads GLFW's timer once a frame, for the frame's time, and its first reading
// starts the curtain; standing in for glfwGetTime, the probe knows both exactly. (While the
// show's clock waits for the music it reads no timer: those frames keep the first one's
// time, which is the last one read.)
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

struct GLFWwindow;

namespace {
// Bars of 384 sin e rows round to the full 384 from e = 1.5198 s on; a stop after that
// would let the frame at the peak switch the scene the ordinary way, proving nothing.
constexpr double last_frame_apart = 1.51;

double curtain_start = -1.0, frame_time = 0.0, previous_frame_time = 0.0;
bool stopped = false;

template <typename F>
F real(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    // A show without it is no show this probe can stall.
    if (!f) _exit(4);
    return reinterpret_cast<F>(f);
}
}  // namespace

extern "C" double glfwGetTime() {
    static const auto get_time = real<double (*)()>("glfwGetTime");
    const double t = get_time();
    if (curtain_start < 0.0) curtain_start = frame_time = t;
    previous_frame_time = frame_time;
    frame_time = t;
    return t;
}

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
    static const auto swap = real<void (*)(GLFWwindow*)>("glfwSwapBuffers");
    static const char* at_text = std::getenv("STALL_PROBE_AT");
    static const double at = at_text ? std::atof(at_text) : 1.0;
    static const char* log = std::getenv("STALL_PROBE_LOG");
    swap(window);
    if (stopped || curtain_start < 0.0) return;
    const double elapsed = frame_time - curtain_start;
    const double gap = frame_time - previous_frame_time;
    if (elapsed > last_frame_apart) return;
    if (elapsed < at && elapsed + 1.5 * gap < last_frame_apart) return;
    stopped = true;
    if (FILE* f = log ? std::fopen(log, "w") : nullptr) {
        std::fprintf(f, "%.6f\n", elapsed);
        std::fclose(f);
    }
    raise(SIGSTOP);
}
