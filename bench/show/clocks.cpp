/*
 * Reads the monotonic, process and thread clocks through one helper, which turns a timespec into
 * nanoseconds and gives -1 when the clock cannot be read.
 */
#include "clocks.h"

#include <time.h>

namespace {
std::int64_t read(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return -1;
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}
}  // namespace

std::int64_t monotonic_ns() { return read(CLOCK_MONOTONIC); }
std::int64_t process_cpu_ns() { return read(CLOCK_PROCESS_CPUTIME_ID); }

std::int64_t thread_cpu_ns(pthread_t thread) {
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0) return -1;
    return read(clock);
}
