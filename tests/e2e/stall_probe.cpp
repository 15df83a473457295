// Preloaded into the real show, this stands in for glfwSwapBuffers and stops the whole
// process with SIGSTOP, as a stalled machine would, at the first frame at least
// STALL_PROBE_AT seconds after the first one whose curtain has not yet met in the
// middle. The test sees the stop, holds it as long as it likes and sends SIGCONT.
//
// The frame is judged by its own pixels, read from the back buffer before the swap: a
// probe that stopped on a frame already at the peak would prove nothing, since that frame
// switches the scene the ordinary way.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

struct GLFWwindow;

namespace {
using Swap = void (*)(GLFWwindow*);
using Time = double (*)();
using FramebufferSize = void (*)(GLFWwindow*, int*, int*);
using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
constexpr unsigned gl_rgb = 0x1907, gl_unsigned_byte = 0x1401;

double first_frame = -1.0;
bool done = false;

template <typename F>
F real(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) f = dlsym(RTLD_DEFAULT, name);
    // A show without these is no show this probe can stall.
    if (!f) _exit(4);
    return reinterpret_cast<F>(f);
}

// The curtain's bars leave black between them until they meet at the middle row.
bool bars_apart(GLFWwindow* window) {
    static const auto size = real<FramebufferSize>("glfwGetFramebufferSize");
    static const auto read = real<ReadPixels>("glReadPixels");
    int width = 0, height = 0;
    size(window, &width, &height);
    unsigned char rgb[3] = {255, 255, 255};
    read(width / 2, height / 2, 1, 1, gl_rgb, gl_unsigned_byte, rgb);
    return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
}
}  // namespace

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
    static const auto swap = real<Swap>("glfwSwapBuffers");
    static const auto now = real<Time>("glfwGetTime");
    static const char* at_text = std::getenv("STALL_PROBE_AT");
    static const double at = at_text ? std::atof(at_text) : 1.0;
    const double t = now();
    if (first_frame < 0.0) first_frame = t;
    const bool stop = !done && t - first_frame >= at && bars_apart(window);
    swap(window);
    if (!stop) return;
    done = true;
    raise(SIGSTOP);
}
