#pragma once
// The stretch of a run that a probe measures, counted in buffer swaps: it opens at the first
// swap PROBE_START seconds after the first swap of the run (by then the show's curtain is
// over and the main scene runs unchanged) and closes at the first swap PROBE_SECONDS later.

#include <cstdint>

enum class SwapEvent { none, opened, closed };

struct SteadyWindow {
    std::int64_t start_ns;
    std::int64_t length_ns;
    std::int64_t first_swap_ns = 0;
    std::int64_t opened_ns = 0;
    long frames = 0;  // swaps after the opening one, up to and including the closing one
    enum { waiting, open, done } state = waiting;
};

// From PROBE_START and PROBE_SECONDS; the process ends with status 3 when either is missing,
// so a probe that was not configured cannot report figures of the wrong stretch.
SteadyWindow steady_window_from_environment();
// To be called after every swap, with the time it returned.
SwapEvent note_swap(SteadyWindow& window, std::int64_t now_ns);
