// Capture's side of the seam: a clock that reads what it was last set to.
#include "capture/frame_clock.h"

#include "core/show_host.h"

namespace {
double held_time = 0.0;

double held_frame_time() { return held_time; }
}  // namespace

void hold_frame_time(double t) {
    held_time = t;
    show_host = {held_frame_time, nullptr};
}
