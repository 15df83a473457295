// LD_PRELOAD probe: CPU time per frame over the steady stretch of a run, for the show and
// for the bare window alike. All threads count, the software renderer's included, but for
// the threads the program starts itself: the show's audio thread runs at the music's pace,
// not the frames', and is measured on its own (audio_cpu_percent).
//
// PROBE_OUT gets: frames, cpu_ns_per_frame, wall_ns_per_frame, own_threads,
// own_threads_cpu_percent and peak_rss_kib.

#include "clocks.h"
#include "own_threads.h"
#include "report.h"
#include "steady_window.h"
#include "swap_hook.h"

namespace {
SteadyWindow window = steady_window_from_environment();
std::int64_t cpu_at_open;
std::int64_t own_at_open;
}  // namespace

void after_swap(std::int64_t now_ns) {
    switch (note_swap(window, now_ns)) {
    case SwapEvent::none:
        return;
    case SwapEvent::opened:
        own_at_open = own_threads_cpu_ns();
        cpu_at_open = process_cpu_ns();
        return;
    case SwapEvent::closed: {
        const std::int64_t cpu = process_cpu_ns() - cpu_at_open;
        const std::int64_t own = own_threads_cpu_ns() - own_at_open;
        const double frames = static_cast<double>(window.frames);
        const double wall = static_cast<double>(now_ns - window.opened_ns);
        Report report;
        report.add("frames", frames);
        report.add("cpu_ns_per_frame", static_cast<double>(cpu - own) / frames);
        report.add("wall_ns_per_frame", wall / frames);
        report.add("own_threads", own_thread_count());
        report.add("own_threads_cpu_percent", 100.0 * static_cast<double>(own) / wall);
        report.add("peak_rss_kib", static_cast<double>(peak_resident_kib()));
        publish(report);
        return;
    }
    }
}
