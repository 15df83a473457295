#pragma once
// The show's clock in the browser: the glfwGetTime that the timeline reads, with no GLFW.
//
// Live, it counts from the moment the music is heard, so that picture and music start
// together; for the frames test it is held at each frame's exact time, frame after frame,
// as the capture program holds it natively.

// The time of the live show's first frame in seconds of this clock, as capture draws it: the
// native show draws its first frame about an eighth of a second after GLFW's start, and an
// eighth is exact in binary and never 0 (which to the curtain would mean "no curtain").
inline constexpr double first_frame_time = 0.125;

// Starts the live clock: from now on it reads first_frame_time plus the milliseconds of
// `now_ms` (the page's performance clock) since this call.
void start_show_clock(double now_ms);
// Holds the clock at `seconds` until the next call of either; the frames test uses it.
void hold_show_clock(double seconds);
// The time of frame `frame` of a capture at `fps` frames a second.
double held_frame_time(long frame, int fps);
