#include "swap_hook.h"

#include <dlfcn.h>
#include <unistd.h>

#include "clocks.h"

struct GLFWwindow;

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
    using Swap = void (*)(GLFWwindow*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
    // A program that does not link GLFW is no program these probes can measure.
    if (!real) _exit(4);
    real(window);
    after_swap(monotonic_ns());
}
