#include <algorithm>

#include "audio/audio_output.h"
#include "audio/module_player.h"

namespace {
constexpr std::size_t frame_bytes = 2 * sizeof(float);
}

void on_stream_write(pa_stream* s, std::size_t nbytes, void* /*userdata*/) {
    if (!s || nbytes == 0) return;
    // While corked the player must not move; PulseAudio asks again once the stream plays.
    if (!audio_is_playing()) return;
    ModulePlayer* const player = audio_output.player;
    if (!player) return;
    const float gain = audio_output.gain;

    // Frames are rendered straight into PulseAudio's own buffer and handed over one buffer
    // at a time: a write per frame costs more than the music itself, in here and in the
    // server. A remainder smaller than a frame is never requested and is not written.
    std::size_t frames_left = nbytes / frame_bytes;
    while (frames_left > 0) {
        void* buffer = nullptr;
        std::size_t bytes = frames_left * frame_bytes;
        if (pa_stream_begin_write(s, &buffer, &bytes) < 0 || !buffer) return;
        const std::size_t frames = std::min(bytes / frame_bytes, frames_left);
        if (frames == 0) {
            pa_stream_cancel_write(s);
            return;
        }
        float* frame = static_cast<float*>(buffer);
        for (std::size_t i = 0; i < frames; ++i, frame += 2) {
            render_module_frame(player, frame);
            if (gain != 1.0f) {
                frame[0] *= gain;
                frame[1] *= gain;
            }
        }
        pa_stream_write(s, buffer, frames * frame_bytes, nullptr, 0, PA_SEEK_RELATIVE);
        frames_left -= frames;
    }
}
