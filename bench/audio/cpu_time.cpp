/*
 * Gives CPU and wall time as nanosecond counts whose differences, taken before and after a
 * stretch, are what matter; a CPU reading that fails comes back as -1.
 */
#include "cpu_time.h"

#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>

std::int64_t thread_cpu_ns(pthread_t thread) {
    clockid_t clock;
    timespec t{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

std::int64_t process_cpu_ns(pid_t pid) {
    std::int64_t total = 0;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "schedstat");
        std::int64_t on_cpu = 0;
        // A thread that exits between the listing and this read yields nothing and adds 0.
        if (stat >> on_cpu) total += on_cpu;
    }
    return error ? -1 : total;
}

std::int64_t wall_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}
