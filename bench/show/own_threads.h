#pragma once
// Threads the program started from its own code, told apart from those its libraries start
// (the software renderer's workers, the shader cache): in the show that is the audio thread.

#include <cstdint>

// Total CPU time of those threads so far; 0 when there are none.
std::int64_t own_threads_cpu_ns();
int own_thread_count();
