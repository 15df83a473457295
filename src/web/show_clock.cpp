// The show's clock in the browser: the picture slaved to the music heard, or held at a
// frame's time.
//
// Each frame takes the music's place as the browser gives it and the time since the frame
// before: it runs on by the time elapsed and takes in a tenth of what it is off from the
// music, which smooths the jitter of the browser's figures (a few milliseconds from frame to
// frame) to under one, and follows a sound card's clock drifting from the page's (some
// 50 ppm) without a visible step. A jump of the music's clock of more than a tenth of a second
// (a stall of the audio thread, a suspended context started again) is followed at once
// forward; backward the picture waits, standing still, for the music to come back to it.
#include "web/show_clock.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "core/show_host.h"

namespace {
constexpr double pull = 0.1;    // of the picture's error taken in at each frame
constexpr double resync = 0.1;  // seconds off beyond which the music's clock has jumped

struct ShowClock {
    bool holding;
    double held;  // seconds
    double (*heard)(double now_ms);
    double shown;     // the show's time of the latest frame, 0 before the first
    double shown_ms;  // the performance clock at that frame
};
ShowClock show_clock;
}  // namespace

void start_show_clock(double (*heard)(double now_ms)) {
    show_clock = {false, 0.0, heard, 0.0, 0.0};
}

bool show_clock_heard_start() {
    return !show_clock.holding && show_clock.heard(emscripten_get_now()) >= 0.0;
}

void hold_show_clock(double seconds) { show_clock = {true, seconds, nullptr, 0.0, 0.0}; }

double show_clock_time() {
    if (show_clock.holding) return show_clock.held;
    const double now = emscripten_get_now();
    const double heard = first_frame_time + show_clock.heard(now);
    double shown;
    if (show_clock.shown == 0.0) {
        shown = std::isnan(heard) ? first_frame_time : std::max(heard, first_frame_time);
    } else {
        const double predicted = show_clock.shown + (now - show_clock.shown_ms) / 1000.0;
        const double error = heard - predicted;
        if (std::isnan(error))
            shown = predicted;
        else if (std::fabs(error) > resync)
            shown = heard;
        else
            shown = predicted + pull * error;
        shown = std::max(shown, show_clock.shown);
    }
    show_clock.shown = shown;
    show_clock.shown_ms = now;
    return shown;
}
