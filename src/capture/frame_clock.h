#pragma once
// The show's clock while capture draws: GLFW's timer set to each frame's exact time and held
// there for the whole frame.
//
// GLFW's timer runs on between glfwSetTime and the frame's glfwGetTime, by a few
// microseconds that differ from run to run; in single precision that moves the cube and the
// scroller by fractions of a pixel, enough to change pixels in half the frames of two
// otherwise equal runs. A program that links this file passes LINKER:--wrap=glfwGetTime
// (the CMake variable CAPTURE_CLOCK_LINK_OPTION), which routes the show's own glfwGetTime
// calls through the held time. The show itself is not linked with it.

// When the live show draws its first frame, in seconds of GLFW's timer: start-up on Xvfb with
// a sound server takes 0.10 to 0.13 s (bench/capture.sh measures it). One eighth is exact in
// binary and never 0, which to the curtain would mean "no curtain".
inline constexpr double capture_first_frame_time = 0.125;

// Show time of frame `frame` (counted from the show's first frame) at `fps` frames a second.
double capture_frame_time(long frame, int fps);
// Sets GLFW's timer to t; until the next call, every glfwGetTime of the show returns t.
void hold_frame_time(double t);
