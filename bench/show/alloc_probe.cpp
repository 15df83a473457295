// LD_PRELOAD probe: heap allocations over the steady stretch of a run, per frame, split into
// those of the main thread (the frame loop: timeline, drawing, swap, events) and those of
// every other thread (audio, the renderer's workers). Every allocating entry point of the
// C library is counted, operator new among them since it calls malloc; the blocks come from
// glibc's own allocator, so frees need no wrapper.
//
// PROBE_OUT gets: frames, main_thread_allocations, other_thread_allocations and their
// per-frame quotients. With ALLOC_PROBE_TRACE=N the first N allocations of the stretch
// print their call stacks on standard error (addresses; bench/run.sh resolves them).

#include <execinfo.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "report.h"
#include "steady_window.h"
#include "swap_hook.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<long> main_allocations{0};
std::atomic<long> other_allocations{0};
std::atomic<long> traces_left{0};
std::atomic<bool> tracing{false};
pthread_t main_thread;
SteadyWindow window;

void count() {
    if (!counting.load(std::memory_order_relaxed)) return;
    const bool on_main = pthread_equal(pthread_self(), main_thread);
    (on_main ? main_allocations : other_allocations).fetch_add(1, std::memory_order_relaxed);
    // One stack at a time, or two threads' lines interleave; a busy tracer skips this one.
    if (traces_left.load(std::memory_order_relaxed) > 0 && !tracing.exchange(true)) {
        if (traces_left.fetch_sub(1) <= 0) {
            tracing = false;
            return;
        }
        void* frames[24];
        const int depth = backtrace(frames, 24);
        const char* header =
            on_main ? "-- allocation on the main thread\n" : "-- allocation on another thread\n";
        int length = 0;
        while (header[length]) ++length;
        if (write(2, header, length) == length) backtrace_symbols_fd(frames, depth, 2);
        tracing = false;
    }
}

__attribute__((constructor)) void start_probe() {
    main_thread = pthread_self();  // constructors run on the main thread
    window = steady_window_from_environment();
    if (const char* trace = std::getenv("ALLOC_PROBE_TRACE")) {
        // The first backtrace loads the unwinder, which allocates: do it before counting.
        void* frame;
        backtrace(&frame, 1);
        traces_left = std::atol(trace);
    }
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* block, std::size_t size) {
    count();
    return __libc_realloc(block, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    count();
    *block = __libc_memalign(alignment, size);
    return *block || size == 0 ? 0 : ENOMEM;
}
void* valloc(std::size_t size) {
    count();
    return __libc_valloc(size);
}
void* pvalloc(std::size_t size) {
    count();
    return __libc_pvalloc(size);
}
}

void after_swap(std::int64_t now_ns) {
    switch (note_swap(window, now_ns)) {
    case SwapEvent::none:
        return;
    case SwapEvent::opened:
        counting = true;
        return;
    case SwapEvent::closed: {
        counting = false;
        const double frames = static_cast<double>(window.frames);
        const double on_main = static_cast<double>(main_allocations.load());
        const double elsewhere = static_cast<double>(other_allocations.load());
        Report report;
        report.add("frames", frames);
        report.add("main_thread_allocations", on_main);
        report.add("other_thread_allocations", elsewhere);
        report.add("main_thread_allocations_per_frame", on_main / frames);
        report.add("other_thread_allocations_per_frame", elsewhere / frames);
        publish(report);
        return;
    }
    }
}
