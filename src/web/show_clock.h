#pragma once
// The show's clock in the browser, the page's side of the seam (core/show_host.h).
//
// Live, it counts from the moment the music is heard, so that picture and music start
// together; for the frames test it is held at each frame's exact time, frame after frame,
// as capture holds it natively.

// Starts the live clock: from now on it reads first_frame_time plus the milliseconds of
// `now_ms` (the page's performance clock) since this call.
void start_show_clock(double now_ms);
// Holds the clock at `seconds` until the next call of either; the frames test uses it.
void hold_show_clock(double seconds);
// The show's time now, in seconds: the host's frame_time.
double show_clock_time();
