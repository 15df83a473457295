/*
 * Computes each frame's show time and, once one is held, answers the wrapped glfwGetTime with it;
 * until then, calls reach GLFW's own timer.
 */
#include "capture/frame_clock.h"

#include <GLFW/glfw3.h>

extern "C" double __real_glfwGetTime();
extern "C" double __wrap_glfwGetTime();

namespace {
bool holding = false;
double held_time = 0.0;
}  // namespace

double capture_frame_time(long frame, int fps) {
    return capture_first_frame_time + static_cast<double>(frame) / fps;
}

void hold_frame_time(double t) {
    glfwSetTime(t);
    held_time = t;
    holding = true;
}

double __wrap_glfwGetTime() { return holding ? held_time : __real_glfwGetTime(); }
