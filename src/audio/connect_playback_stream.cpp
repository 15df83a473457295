#include <cstdint>

#include "audio/audio_output.h"

namespace {

// Server defaults for the target length and the request size, no pre-buffering so that
// only corking starts and stops playback. maxlength is left to the server as well: a
// maximum of one byte would clamp the buffer to a single frame and underrun constantly.
constexpr pa_buffer_attr buffer_attributes = {
    .maxlength = UINT32_MAX,
    .tlength = UINT32_MAX,
    .prebuf = 0,
    .minreq = UINT32_MAX,
    .fragsize = 0,
};

constexpr pa_sample_spec sample_format = {
    .format = PA_SAMPLE_FLOAT32LE,
    .rate = 48000,
    .channels = 2,
};

// Corked until the first frame, so music and pictures start together.
constexpr auto stream_flags = static_cast<pa_stream_flags_t>(
    PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
    PA_STREAM_ADJUST_LATENCY);

bool context_ready() {
    // No time-out: start-up waits as long as the server leaves the connection pending.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(audio_output.context);
        if (state == PA_CONTEXT_READY) return true;
        if (!PA_CONTEXT_IS_GOOD(state)) return false;
        pa_mainloop_iterate(audio_output.mainloop, 1, nullptr);
    }
}

bool stream_ready() {
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(audio_output.stream);
        if (state == PA_STREAM_READY) return true;
        if (!PA_STREAM_IS_GOOD(state)) return false;
        pa_mainloop_iterate(audio_output.mainloop, 1, nullptr);
    }
}

bool open_stream() {
    if (!context_ready()) return false;
    audio_output.stream = pa_stream_new(audio_output.context, "Playback", &sample_format, nullptr);
    if (!audio_output.stream) return false;
    pa_stream_set_write_callback(audio_output.stream, on_stream_write, nullptr);
    if (pa_stream_connect_playback(audio_output.stream, nullptr, &buffer_attributes, stream_flags,
                                   nullptr, nullptr) < 0)
        return false;
    return stream_ready();
}

}  // namespace

bool connect_playback_stream() {
    audio_output.mainloop = pa_mainloop_new();
    if (!audio_output.mainloop) return false;
    audio_output.context =
        pa_context_new(pa_mainloop_get_api(audio_output.mainloop), nullptr);
    if (!audio_output.context) {
        pa_mainloop_free(audio_output.mainloop);
        audio_output.mainloop = nullptr;
        return false;
    }
    // The result is left to the state loop, which sees a refused connection as FAILED.
    pa_context_connect(audio_output.context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
    if (open_stream()) return true;

    // Given back, as nothing uses them again; an absent stream is what tells the rest of
    // the show that there is no sound.
    if (audio_output.stream) pa_stream_unref(audio_output.stream);
    pa_context_disconnect(audio_output.context);
    pa_context_unref(audio_output.context);
    pa_mainloop_free(audio_output.mainloop);
    audio_output.stream = nullptr;
    audio_output.context = nullptr;
    audio_output.mainloop = nullptr;
    return false;
}
