#pragma once
// Picture against music, measured from outside the show, on one clock (CLOCK_MONOTONIC):
// the picture as the X server holds it, read back again and again with XGetImage by a
// client of its own, and the music as the null sink plays it, recorded from its monitor.
//
// The picture's show time comes from the picture alone: the cube's turn and colours are a
// function of the show time, so a frame's middle of the cube is matched against the cube
// drawn by the same code at chosen times (the test's own hidden window), and the curtain's
// bars give the time since the first frame (384 sin e rows each), so one frame of the
// opening curtain with the cube behind it tells the first frame's show time. The music's
// place comes from the recording matched sample for sample against the song rendered
// offline, which tells when its first sample was (or would have been) heard, however much
// of its beginning the sink may have dropped.
//
// A frame's clock is read as it starts to be drawn, after the swap of the one before: the
// moment that clock stands for lies between the poll that last saw the frame before and the
// poll that first saw this one. Both bounds are kept.

#include <string>
#include <vector>

struct InStepCheck {
    double at = 0;                   // seconds after the first frame of the curtain was seen
    int frames = 0;                  // frames matched there
    double picture_minus_music = 0;  // seconds: > 0 the picture is ahead
    double bracket = 0;              // seconds: how wide the picture's moment was bracketed
};

struct InStepResult {
    std::string fault;            // empty when everything could be measured
    double first_frame_time = 0;  // the show time of its first frame, from the curtain
    // Seconds of the song's start missing from the recording: what the sink never played,
    // and the recording's own first fragment (2.5 ms), which PulseAudio's monitor may start
    // with only as the music does.
    double music_lost = 0;
    std::vector<InStepCheck> checks;
};

// Records the show on `display` (its window's content area at `left`, `top` of the
// screen) and the sink of `pulse_server` from now until `checks_at`'s last moment (in
// seconds after the curtain was first seen) has passed, then matches what was recorded.
// `launch` starts the show once both recordings run. The test's own hidden window, which
// draws the cube for the matching, opens on `display` too.
InStepResult measure_in_step(const std::string& display, const std::string& pulse_server, int left,
                             int top, const std::vector<double>& checks_at, void (*launch)(void*),
                             void* launch_context);
