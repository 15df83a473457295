// A preloaded probe of the show's libpulse calls: which thread makes each, and when; and
// of the frames' timer reads, which place them against the first frame.
//
// libpulse's objects are not thread-safe. The connection drives the loop pass by pass
// (prepare, poll, dispatch) until the stream is ready; from the first pa_mainloop_iterate (or
// pa_mainloop_run) on, the thread that runs the loop must be the only one that calls on the
// stream and the context. Every pa_stream_* and
// pa_context_* function libpulse exports is wrapped here (pulse_probe_functions.h is made
// from the library's own symbol table when the build is configured), so a call the show
// adds later is covered too. A wrapper notes the call, then passes its arguments on
// untouched with GCC's __builtin_apply, which needs no knowledge of the parameters.
//
// glfwGetTime is wrapped as well: the frame loop reads the timer once a frame (but while its
// clock waits for the music's first sample), first on the show's first frame.
//
// PULSE_PROBE_REPORT names the file that gets one line for the first call of each function
// from each thread, in each phase:
//     PHASE TID NANOSECONDS NAME
// PHASE is "start-up" before the loop's thread is known and "running" after it;
// NANOSECONDS is CLOCK_MONOTONIC. The loop's own first line is
//     running TID NANOSECONDS pa_mainloop_iterate
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::atomic<pid_t> loop_thread = 0;

struct Seen {
    const char* name;
    pid_t thread;
    bool running;
};
std::mutex seen_lock;
Seen seen[1024];
int seen_count = 0;
int report = -1;

void note(const char* name) {
    const pid_t thread = gettid();
    const bool running = loop_thread.load() != 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::lock_guard<std::mutex> lock(seen_lock);
    for (int i = 0; i < seen_count; ++i)
        if (seen[i].name == name && seen[i].thread == thread && seen[i].running == running) return;
    if (seen_count == static_cast<int>(sizeof seen / sizeof seen[0])) return;
    seen[seen_count++] = {name, thread, running};
    if (report < 0) {
        const char* path = std::getenv("PULSE_PROBE_REPORT");
        if (!path) return;
        report = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    char line[256];
    const int n =
        std::snprintf(line, sizeof line, "%s %d %lld %s\n", running ? "running" : "start-up",
                      static_cast<int>(thread),
                      static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, name);
    if (n > 0 && write(report, line, static_cast<size_t>(n)) < 0) return;
}

void note_loop(const char* name) {
    pid_t none = 0;
    loop_thread.compare_exchange_strong(none, gettid());
    note(name);
}

using AnyFunction = void (*)(...);
AnyFunction real(const char* name) { return reinterpret_cast<AnyFunction>(dlsym(RTLD_NEXT, name)); }

// The stack arguments passed on: the longest of these functions takes seven arguments,
// and both x86-64 and AArch64 pass at least six in registers.
constexpr int stack_bytes = 64;
}  // namespace

#define PASS_ON(name, noting)                                                \
    extern "C" void name() {                                                 \
        void* const arguments = __builtin_apply_args();                      \
        static const AnyFunction function = real(#name);                     \
        noting(#name);                                                       \
        __builtin_return(__builtin_apply(function, arguments, stack_bytes)); \
    }

PASS_ON(pa_mainloop_iterate, note_loop)
PASS_ON(pa_mainloop_run, note_loop)
PASS_ON(glfwGetTime, note)
#define PULSE_PROBE_FUNCTION(name) PASS_ON(name, note)
#include "pulse_probe_functions.h"
