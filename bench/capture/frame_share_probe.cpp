// LD_PRELOAD probe for capture: how much of its wall time goes to drawing and reading back
// frames. A frame's drawing starts when capture sets GLFW's timer for it (glfwSetTime) and
// ends when glReadPixels returns; frames drawn before --start are not read back and not
// counted. At capture's _exit the figures go to PROBE_OUT:
//   frames, draw_read_ns (sum over the frames), first_frame_ns (exec to the first frame's
//   start; EXEC_STAMP_NS from exec_stamp), last_frame_ns (exec to the last read-back) and
//   wall_ns (exec to exit). Programs that read no frame (capture's helpers) report nothing.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "clocks.h"
#include "report.h"

namespace {
std::int64_t frame_start = -1;
std::int64_t first_start = -1;
std::int64_t last_end = -1;
std::int64_t draw_read = 0;
long frames = 0;

template <typename F>
F real(const char* name) {
    F f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    if (!f) _exit(4);
    return f;
}
}  // namespace

extern "C" void glfwSetTime(double t) {
    static const auto set = real<void (*)(double)>("glfwSetTime");
    frame_start = monotonic_ns();
    set(t);
}

extern "C" void glReadPixels(int x, int y, int w, int h, unsigned format, unsigned type,
                             void* pixels) {
    static const auto read =
        real<void (*)(int, int, int, int, unsigned, unsigned, void*)>("glReadPixels");
    read(x, y, w, h, format, type, pixels);
    last_end = monotonic_ns();
    if (first_start < 0) first_start = frame_start;
    draw_read += last_end - frame_start;
    ++frames;
}

extern "C" [[noreturn]] void _exit(int status) {
    static const auto end = real<void (*)(int)>("_exit");
    // ffmpeg and Xvfb inherit the probe too; only capture reads frames back.
    if (frames == 0) end(status);
    const std::int64_t now = monotonic_ns();
    const char* stamp = std::getenv("EXEC_STAMP_NS");
    const std::int64_t exec = stamp && *stamp ? std::atoll(stamp) : 0;
    Report report;
    report.add("status", status);
    report.add("frames", static_cast<double>(frames));
    report.add("draw_read_ns", static_cast<double>(draw_read));
    report.add("first_frame_ns", static_cast<double>(first_start - exec));
    report.add("last_frame_ns", static_cast<double>(last_end - exec));
    report.add("wall_ns", static_cast<double>(now - exec));
    publish(report);
    end(status);
    __builtin_unreachable();
}
