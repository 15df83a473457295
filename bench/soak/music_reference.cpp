#include "music_reference.h"

#include <cmath>
#include <cstdlib>

#include "audio/stream.h"
#include "audio/module_player.h"
#include "silent_runs.h"

namespace {
std::int16_t to_sink_sample(float sample) {
    // As PulseAudio converts float to s16: scaled by 2^15, rounded, clamped.
    const long v = std::lrint(static_cast<double>(sample) * 32768.0);
    return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
}  // namespace

std::int64_t longest_silence_in_music(double seconds) {
    // The show's own player, at the gain its audio thread plays it with.
    create_module_player();
    SilentRuns runs;
    const auto frames = static_cast<std::int64_t>(seconds * 48000.0);
    float frame[2];
    for (std::int64_t i = 0; i < frames; ++i) {
        render_module_frame(audio_output.player, frame);
        add_frame(runs, to_sink_sample(frame[0] * playback_gain),
                  to_sink_sample(frame[1] * playback_gain));
    }
    return runs.longest;
}
