/*
 * Wraps pthread_create to remember the threads that the main program's own code starts, and sums
 * their CPU time on request. Threads started from shared libraries run as usual but are not
 * recorded. Handles stay in a fixed table for the life of the process.
 */
#include "own_threads.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "clocks.h"

namespace {

constexpr int kMaxThreads = 16;
pthread_t threads[kMaxThreads];
std::atomic<int> thread_count{0};

struct Range {
    // Starts out empty, so the first loaded segment sets both ends, and with none no address
    // counts as inside.
    std::uintptr_t begin = UINTPTR_MAX;
    std::uintptr_t end = 0;
};

// The main program is the first object dl_iterate_phdr reports.
int take_first_object(dl_phdr_info* info, std::size_t, void* data) {
    Range& range = *static_cast<Range*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        if (begin < range.begin) range.begin = begin;
        if (begin + segment.p_memsz > range.end) range.end = begin + segment.p_memsz;
    }
    // A nonzero result ends the iteration, which keeps the libraries' segments out of the range.
    return 1;
}

bool inside_main_program(const void* address) {
    static const Range range = [] {
        Range r;
        dl_iterate_phdr(take_first_object, &r);
        return r;
    }();
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    return a >= range.begin && a < range.end;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*body)(void*),
                              void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!real) _exit(4);
    const int result = real(thread, attr, body, arg);
    // The return address lies in the code that made the call, which tells the program's threads
    // from a library's.
    if (result == 0 && inside_main_program(__builtin_return_address(0))) {
        const int slot = thread_count.fetch_add(1);
        // A seventeenth thread ends the process rather than going uncounted.
        if (slot >= kMaxThreads) _exit(4);
        threads[slot] = *thread;
    }
    return result;
}

std::int64_t own_threads_cpu_ns() {
    std::int64_t total = 0;
    const int n = own_thread_count();
    for (int i = 0; i < n; ++i) {
        const std::int64_t t = thread_cpu_ns(threads[i]);
        // A clock that cannot be read gives -1, which must not lower the sum.
        if (t > 0) total += t;
    }
    return total;
}

int own_thread_count() {
    // The counter can pass the table's size just before _exit takes effect; the limit keeps
    // readers within the table.
    return thread_count.load() < kMaxThreads ? thread_count.load() : kMaxThreads;
}
