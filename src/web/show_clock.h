#pragma once
// The show's clock in the browser, the page's side of the seam (core/show_host.h).
//
// Live, it follows the music the viewer hears, as a video player slaves its picture to the
// sound card's clock: at every frame it asks where the ears are in the song and runs the
// picture there, smoothed so that it never steps backward; for the frames test it is held at
// each frame's exact time, frame after frame, as capture holds it natively.

// Starts the live clock over `heard`: seconds of the song heard at a moment of the page's
// performance clock (negative before its first sample is heard, NaN while that cannot be
// told), the song's first sample being heard at the show's first_frame_time.
void start_show_clock(double (*heard)(double now_ms));
// True once the song's first sample has been heard: the show may draw its first frame.
bool show_clock_heard_start();
// Holds the clock at `seconds` until the next call of either; the frames test uses it.
void hold_show_clock(double seconds);
// The show's time now, in seconds: the host's frame_time.
double show_clock_time();
