// LD_PRELOAD probe for capture: where its main thread's wall time goes, from exec to exit,
// in four parts that add up to it:
//   draw_ns  drawing frames: from the clear that begins each frame (glClear, the frame's first
//            OpenGL call) until capture reads the frame back or clears for the next;
//   read_ns  reading frames back: inside glReadPixels and glMapBuffer (the pixel buffer
//            objects' mapping, which waits for the renderer to finish the frame);
//   wait_ns  waiting for the encoder: the main thread's condition waits, which it makes only
//            for a free read-back slot while the frame writer and ffmpeg are behind;
//   rest     everything else: start-up, handing frames over, ffmpeg finishing the file.
// Also frames (read back), first_frame_ns (exec to the first frame's start; EXEC_STAMP_NS
// from exec_stamp), last_frame_ns (exec to the last read-back) and wall_ns (exec to exit),
// written to PROBE_OUT at capture's _exit. Programs that read no frame (capture's helpers)
// report nothing.

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "clocks.h"
#include "report.h"

namespace {
enum Phase { rest, drawing, reading, waiting, phases };
Phase phase = rest;
std::int64_t phase_start = 0;
std::int64_t spent[phases] = {};
std::int64_t first_start = -1;
std::int64_t last_end = -1;
long frames = 0;

template <typename F>
F real(const char* name) {
    F f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    if (!f) _exit(4);
    return f;
}

bool main_thread() { return gettid() == getpid(); }

// Ends the running phase and starts `next`; gives the one it ended.
Phase enter(Phase next) {
    const std::int64_t now = monotonic_ns();
    if (phase_start != 0) spent[phase] += now - phase_start;
    phase_start = now;
    const Phase was = phase;
    phase = next;
    return was;
}

using MapBuffer = void* (*)(unsigned, unsigned);
MapBuffer real_map = nullptr;

void* timed_map(unsigned target, unsigned access) {
    enter(reading);
    void* p = real_map(target, access);
    enter(rest);
    last_end = phase_start;
    return p;
}
}  // namespace

extern "C" void glClear(unsigned mask) {
    static const auto clear = real<void (*)(unsigned)>("glClear");
    enter(drawing);
    if (first_start < 0) first_start = phase_start;
    clear(mask);
}

extern "C" void glReadPixels(int x, int y, int w, int h, unsigned format, unsigned type,
                             void* pixels) {
    static const auto read =
        real<void (*)(int, int, int, int, unsigned, unsigned, void*)>("glReadPixels");
    enter(reading);
    read(x, y, w, h, format, type, pixels);
    enter(rest);
    last_end = phase_start;
    ++frames;
}

// The pixel buffer objects' functions come from glfwGetProcAddress: the mapping is handed
// out timed.
extern "C" void* glfwGetProcAddress(const char* name) {
    static const auto get = real<void* (*)(const char*)>("glfwGetProcAddress");
    void* f = get(name);
    if (f && (std::strcmp(name, "glMapBufferARB") == 0 || std::strcmp(name, "glMapBuffer") == 0)) {
        real_map = reinterpret_cast<MapBuffer>(f);
        return reinterpret_cast<void*>(timed_map);
    }
    return f;
}

extern "C" int pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex,
                                      const struct timespec* until) {
    using Wait = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
    // The default version, not the compatibility one dlsym may find first.
    static const Wait wait = [] {
        void* f = dlvsym(RTLD_NEXT, "pthread_cond_timedwait", "GLIBC_2.3.2");
        return reinterpret_cast<Wait>(f ? f : dlsym(RTLD_NEXT, "pthread_cond_timedwait"));
    }();
    if (!main_thread() || first_start < 0) return wait(cond, mutex, until);
    const Phase was = enter(waiting);
    const int r = wait(cond, mutex, until);
    enter(was);
    return r;
}

extern "C" [[noreturn]] void _exit(int status) {
    static const auto end = real<void (*)(int)>("_exit");
    // ffmpeg and Xvfb inherit the probe too; only capture reads frames back.
    if (frames == 0) end(status);
    enter(rest);
    const std::int64_t now = phase_start;
    const char* stamp = std::getenv("EXEC_STAMP_NS");
    const std::int64_t exec = stamp && *stamp ? std::atoll(stamp) : 0;
    Report report;
    report.add("status", status);
    report.add("frames", static_cast<double>(frames));
    report.add("draw_ns", static_cast<double>(spent[drawing]));
    report.add("read_ns", static_cast<double>(spent[reading]));
    report.add("wait_ns", static_cast<double>(spent[waiting]));
    report.add("first_frame_ns", static_cast<double>(first_start - exec));
    report.add("last_frame_ns", static_cast<double>(last_end - exec));
    report.add("wall_ns", static_cast<double>(now - exec));
    publish(report);
    end(status);
    __builtin_unreachable();
}
