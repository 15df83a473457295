// The show's clock in the browser: live from the music's start, or held at a frame's time.
#include "web/show_clock.h"

#include <emscripten.h>

#include "core/show_host.h"

namespace {
struct ShowClock {
    bool holding;
    double held;      // seconds
    double start_ms;  // performance clock at the live show's start
};
ShowClock show_clock;
}  // namespace

void start_show_clock(double now_ms) { show_clock = {false, 0.0, now_ms}; }

void hold_show_clock(double seconds) { show_clock = {true, seconds, 0.0}; }

double show_clock_time() {
    if (show_clock.holding) return show_clock.held;
    return first_frame_time + (emscripten_get_now() - show_clock.start_ms) / 1000.0;
}
