#pragma once
// CPU time, in nanoseconds, of one thread of ours and of a whole other process.

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>

std::int64_t thread_cpu_ns(pthread_t thread);
// Summed over all the process's threads, from the scheduler's own per-task accounting
// (/proc/PID/task/*/schedstat), which is kept in nanoseconds rather than clock ticks.
std::int64_t process_cpu_ns(pid_t pid);
std::int64_t wall_ns();
