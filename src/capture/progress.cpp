// The progress line on a terminal: frames done of all, speed in show seconds a wall second,
// the time left; four times a second at most, under the name capture was run as.
#include "capture/progress.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "capture/capture_options.h"

double monotonic_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void start_progress(Progress* progress, long total, int fps, const char* what) {
    progress->on = isatty(STDERR_FILENO) == 1 && total > 0;
    progress->what = what;
    progress->total = total;
    progress->fps = fps;
    progress->started = monotonic_seconds();
    progress->last_done = -1;
}

void show_progress(Progress* progress, long done) {
    if (!progress->on) return;
    const double now = monotonic_seconds();
    const bool last = done == progress->total && progress->last_done != done;
    if (!last && now - progress->last_shown < 0.25) return;
    progress->last_shown = now;
    progress->last_done = done;
    const double elapsed = now - progress->started;
    const double shown = static_cast<double>(done) / progress->fps;
    const double speed = elapsed > 0.0 ? shown / elapsed : 0.0;
    const double left_seconds =
        speed > 0.0 ? static_cast<double>(progress->total - done) / progress->fps / speed : 0.0;
    const long left = static_cast<long>(left_seconds + 0.5);
    std::fprintf(stderr, "\r%s: %s %ld of %ld, %.2fx real time, %ld:%02ld left ", capture_name,
                 progress->what, done, progress->total, speed, left / 60, left % 60);
}

void end_progress(Progress* progress) {
    if (progress->on && progress->last_shown >= 0.0) std::fputc('\n', stderr);
    // start_progress does not reset this, so it is done here for the next count.
    progress->last_shown = -1.0;
}
