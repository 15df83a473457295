#pragma once
// Every probe stands in for glfwSwapBuffers (the program's call reaches this library first,
// through LD_PRELOAD), lets GLFW swap, and is told when the swap has returned.

#include <cstdint>

// Defined by each probe; runs on the thread that swapped, right after the real swap.
void after_swap(std::int64_t now_ns);
