#pragma once
// Clocks shared by the probes, in nanoseconds.

#include <pthread.h>

#include <cstdint>

std::int64_t monotonic_ns();
std::int64_t process_cpu_ns();  // every thread of this process, the driver's among them
std::int64_t thread_cpu_ns(pthread_t thread);
