#include "silent_runs.h"

void add_frame(SilentRuns& runs, std::int16_t left, std::int16_t right) {
    const std::int64_t index = runs.frames++;
    if (left == 0 && right == 0) {
        if (runs.first_sound >= 0 && runs.open_start < 0) runs.open_start = index;
        return;
    }
    if (runs.first_sound < 0) runs.first_sound = index;
    // A run only counts once sound follows it: the silence after the last sound is the end.
    if (runs.open_start >= 0) {
        const std::int64_t length = index - runs.open_start;
        if (length > runs.longest) runs.longest = length;
        if (length >= runs.report_from)
            runs.kept.push_back({runs.open_start - runs.first_sound, length});
        runs.open_start = -1;
    }
    runs.last_sound = index;
}
