#pragma once
// Runs of digital silence (every sample of a frame exactly zero) in a stream of 16-bit
// stereo frames, counted only between the first and the last frame that is not silent:
// the quiet before the music starts and after the stream has gone are no dropouts.

#include <cstdint>
#include <vector>

struct SilentRun {
    std::int64_t start;   // frame index, from the first sound
    std::int64_t length;  // frames
};

struct SilentRuns {
    std::int64_t frames = 0;        // frames seen
    std::int64_t first_sound = -1;  // index of the first non-silent frame; -1: none yet
    std::int64_t last_sound = -1;
    std::int64_t longest = 0;      // longest closed run, frames
    std::int64_t report_from = 0;  // runs at least this long are kept in `kept`
    std::vector<SilentRun> kept;

    std::int64_t open_start = -1;  // start of the run in progress, if any
};

void add_frame(SilentRuns& runs, std::int16_t left, std::int16_t right);
