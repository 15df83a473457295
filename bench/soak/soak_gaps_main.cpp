// soak_gaps REFERENCE_SECONDS < CAPTURE: reads 16-bit little-endian stereo frames at
// 48000 Hz (parec from the null sink's monitor) until the end of input and reports every
// silence inside the sound that is longer than the music's own longest silence over
// REFERENCE_SECONDS of it (at least two passes of the song, so every rest is in it), and
// at least a millisecond: two channels crossing zero on the same frame are no dropout.
//
// Prints "name value" lines: sound_seconds, music_longest_silence_ms, capture_longest_
// silence_ms and dropouts, then one "dropout AT_SECONDS LENGTH_MS" line per dropout.
// Exits 0 either way; bench/soak.sh judges.

#include <cstdio>
#include <cstdlib>

#include "music_reference.h"
#include "silent_runs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soak_gaps REFERENCE_SECONDS < CAPTURE\n");
        return 2;
    }
    const std::int64_t music_longest = longest_silence_in_music(std::atof(argv[1]));

    SilentRuns runs;
    runs.report_from = music_longest + 1 > 48 ? music_longest + 1 : 48;
    std::int16_t samples[2 * 4096];
    std::size_t n;
    while ((n = std::fread(samples, 4, 4096, stdin)) > 0)
        for (std::size_t i = 0; i < n; ++i) add_frame(runs, samples[2 * i], samples[2 * i + 1]);

    const double sound =
        runs.first_sound < 0 ? 0.0 : (runs.last_sound - runs.first_sound + 1) / 48000.0;
    std::printf("sound_seconds %.3f\n", sound);
    std::printf("music_longest_silence_ms %.3f\n", music_longest / 48.0);
    std::printf("dropout_from_ms %.3f\n", runs.report_from / 48.0);
    std::printf("capture_longest_silence_ms %.3f\n", runs.longest / 48.0);
    std::printf("dropouts %zu\n", runs.kept.size());
    for (const SilentRun& run : runs.kept)
        std::printf("dropout %.3f %.3f\n", run.start / 48000.0, run.length / 48.0);
    return 0;
}
