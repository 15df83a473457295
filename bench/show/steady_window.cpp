/*
 * A state machine stepped once per swap goes from waiting to open to done and never back, so a
 * window yields at most one opened and one closed event.
 */
#include "steady_window.h"

#include <unistd.h>

#include <cstdlib>

namespace {
std::int64_t seconds_from(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) _exit(3);
    return static_cast<std::int64_t>(std::atof(text) * 1e9);
}
}  // namespace

SteadyWindow steady_window_from_environment() {
    SteadyWindow window{};
    window.start_ns = seconds_from("PROBE_START");
    window.length_ns = seconds_from("PROBE_SECONDS");
    return window;
}

SwapEvent note_swap(SteadyWindow& window, std::int64_t now_ns) {
    if (window.first_swap_ns == 0) window.first_swap_ns = now_ns;
    switch (window.state) {
    case SteadyWindow::waiting:
        // With a start of 5 s and the first swap at 2 s, the window opens at the first swap from 7
        // s on.
        if (now_ns - window.first_swap_ns < window.start_ns) return SwapEvent::none;
        window.state = SteadyWindow::open;
        window.opened_ns = now_ns;
        return SwapEvent::opened;
    case SteadyWindow::open:
        ++window.frames;
        // Timed from the actual opening swap, so a late opening does not shorten the window.
        if (now_ns - window.opened_ns < window.length_ns) return SwapEvent::none;
        window.state = SteadyWindow::done;
        return SwapEvent::closed;
    case SteadyWindow::done:
        break;
    }
    return SwapEvent::none;
}
