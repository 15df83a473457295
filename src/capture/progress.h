#pragma once
// The progress line on standard error while capture works: frames done of all, capture
// speed in show seconds per wall second, and the time left. Only when standard error is a
// terminal; nothing at all otherwise.

struct Progress {
    bool on = false;
    long total = 0;
    int fps = 0;
    const char* what = "frame";  // what is counted, before the numbers
    double started = 0.0;        // monotonic seconds
    double last_shown = -1.0;
    long last_done = -1;
};

void start_progress(Progress* progress, long total, int fps, const char* what);
// At most four times a second, and once more for the last count.
void show_progress(Progress* progress, long done);
void end_progress(Progress* progress);  // ends the line, if one was shown
double monotonic_seconds();
