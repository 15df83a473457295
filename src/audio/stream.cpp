// The sound side's connection to PulseAudio: the audio thread that connects the context and
// the corked playback stream and then iterates their main loop, the show's player made over
// the embedded module, the first frame's hand-over that starts the music, the moment its
// first sample is heard, and the write callback that fills the stream from the player.
#include "audio/stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include "audio/module_player.h"
#include "base/assets.h"

// Constant-initialised, so it is ready before any code of the show runs.
constinit AudioOutput audio_output;

namespace {

constexpr std::size_t frame_bytes = 2 * sizeof(float);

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
constexpr auto stream_flags =
    static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                   PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);

// How long the audio thread waits for the sound server, from the connection to a ready
// stream, and again from the show's first frame to the moment its first sample is known. A
// freshly started server that answers has the stream ready in 2-4 ms (PulseAudio) or
// 15-25 ms (PipeWire), and in 60-120 ms with the show emulated on another architecture:
// over ten times that is left for a loaded machine or a server busy for a moment. The window
// runs meanwhile (keys act at once), but the picture's clock waits at the first frame, a
// black picture; one that accepts and then says nothing (hung, or stopped) would otherwise
// hold it for libpulse's own 30 s, and longer than a second or two reads as a hang. Past
// this the show runs silent, as without a server.
constexpr pa_usec_t server_wait_us = 1500 * PA_USEC_PER_MSEC;

// One pass of the loop that waits no later than the deadline; false once the deadline
// has passed or the loop fails.
bool iterate_before(pa_usec_t deadline) {
    const pa_usec_t now = pa_rtclock_now();
    if (now >= deadline) return false;
    const int timeout = static_cast<int>(deadline - now);
    return pa_mainloop_prepare(audio_output.mainloop, timeout) >= 0 &&
           pa_mainloop_poll(audio_output.mainloop) >= 0 &&
           pa_mainloop_dispatch(audio_output.mainloop) >= 0;
}

bool context_ready(pa_usec_t deadline) {
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(audio_output.context);
        if (state == PA_CONTEXT_READY) return true;
        if (!PA_CONTEXT_IS_GOOD(state) || !iterate_before(deadline)) return false;
    }
}

bool stream_ready(pa_usec_t deadline) {
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(audio_output.stream);
        if (state == PA_STREAM_READY) return true;
        if (!PA_STREAM_IS_GOOD(state) || !iterate_before(deadline)) return false;
    }
}

bool open_stream() {
    const pa_usec_t deadline = pa_rtclock_now() + server_wait_us;
    if (!context_ready(deadline)) return false;
    audio_output.stream = pa_stream_new(audio_output.context, "Playback", &sample_format, nullptr);
    if (!audio_output.stream) return false;
    pa_stream_set_write_callback(audio_output.stream, on_stream_write, nullptr);
    if (pa_stream_connect_playback(audio_output.stream, nullptr, &buffer_attributes, stream_flags,
                                   nullptr, nullptr) < 0)
        return false;
    return stream_ready(deadline);
}

// When the song's first sample is heard, from the server's timing of the stream: the sample
// at read_index was taken by the sink transport_usec before the answer arrived, and what the
// sink has taken is heard sink_usec later. Before the sink has taken anything (read_index
// 0) this is when it will reach the first sample, after what it has already rendered ahead:
// PulseAudio's null sink, at the latency the stream's default buffer asks for, reaches it
// 0.9 to 1.9 s after the uncork. Each answer until the sink has begun to take the song
// refines the moment, which the show's clock waits for; after that nothing is asked of the
// timing any more (nothing aligns picture and music after the start).
void note_music_start(pa_stream* s, void* /*userdata*/) {
    const pa_timing_info* timing = pa_stream_get_timing_info(s);
    if (!timing || timing->read_index_corrupt) return;
    // 8 bytes a frame at 48000 frames a second: 125/48 microseconds a byte.
    const auto taken = static_cast<long long>(timing->read_index) * 125 / 48;
    const long long heard = static_cast<long long>(pa_rtclock_now() + timing->sink_usec) -
                            static_cast<long long>(timing->transport_usec) - taken;
    audio_output.music_heard_at.store(heard > 0 ? heard : 1, std::memory_order_relaxed);
    if (timing->playing && timing->read_index > 0)
        pa_stream_set_latency_update_callback(s, nullptr, nullptr);
}

// The stream holds nothing yet: its server asked for a whole buffer while it was corked,
// and the player had not been allowed to move. That buffer is written now, from the song's
// first sample, before the stream plays: with no pre-buffering the server would otherwise
// start at the uncork on an empty buffer and drop whatever came after its read position.
void start_music() {
    pa_stream* const s = audio_output.stream;
    audio_output.gain = playback_gain;
    audio_output.music_started = true;
    on_stream_write(s, audio_output.requested, nullptr);
    // libpulse asks the server for the stream's timing itself as it uncorks it, and then
    // 10, 30, 70 ... ms after.
    pa_stream_set_latency_update_callback(s, note_music_start, nullptr);
    pa_operation* op = pa_stream_cork(s, 0, nullptr, nullptr);
    if (op) pa_operation_unref(op);
}

}  // namespace

bool connect_playback_stream() {
    if (!audio_output.mainloop) audio_output.mainloop = pa_mainloop_new();
    if (!audio_output.mainloop) return false;
    audio_output.context = pa_context_new(pa_mainloop_get_api(audio_output.mainloop), nullptr);
    if (!audio_output.context) return false;
    // The result is left to the state loop, which sees a refused connection as FAILED.
    pa_context_connect(audio_output.context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
    if (open_stream()) return true;

    // Given back, as nothing uses them again; an absent stream is what tells the rest of
    // the sound side that there is no sound. The loop stays: the main thread may wake it.
    if (audio_output.stream) pa_stream_unref(audio_output.stream);
    pa_context_disconnect(audio_output.context);
    pa_context_unref(audio_output.context);
    audio_output.stream = nullptr;
    audio_output.context = nullptr;
    return false;
}

void start_audio_output() {
    audio_output.mainloop = pa_mainloop_new();
    // Should the thread not start, there is no sound, and the show's clock waits for none.
    if (!audio_output.mainloop ||
        pthread_create(&audio_output.thread, nullptr, audio_thread_main, nullptr) != 0)
        audio_output.music_heard_at.store(music_absent, std::memory_order_release);
}

void create_module_player_from(const unsigned char* module, int length) {
    ModulePlayer* const player = load_module_player(module, length, music_rate);
    if (!player) std::exit(1);
    audio_output.player = player;
}

void create_module_player() { create_module_player_from(music_xm, music_xm_size); }

bool audio_is_playing() {
    // pa_stream_is_corked gives 1 for corked and a negative code when it cannot tell:
    // both count as not playing.
    return audio_output.stream && pa_stream_is_corked(audio_output.stream) == 0;
}

void resume_audio() {
    if (!audio_output.mainloop || !audio_output.player) return;
    // The stream belongs to the audio thread: hand it the request and wake its loop. The
    // release store also makes player visible to that thread before it first renders.
    audio_output.resume_requested.store(true, std::memory_order_release);
    pa_mainloop_wakeup(audio_output.mainloop);
}

void* audio_thread_main(void* /*unused*/) {
    if (connect_playback_stream()) {
        serve_stream();
    } else {
        audio_output.music_heard_at.store(music_absent, std::memory_order_release);
    }
    return nullptr;
}

void serve_stream() {
    audio_output.running = 1;
    pa_mainloop* const loop = audio_output.mainloop;
    // Corked until the show's first frame asks; its wake-up ends the wait at once.
    while (!audio_output.resume_requested.load(std::memory_order_acquire))
        pa_mainloop_iterate(loop, 1, nullptr);
    if (!audio_is_playing()) start_music();
    // A server that has gone quiet since the stream was ready gets as long to start the
    // music as it had to make the stream ready; then the show's clock waits no more.
    const pa_usec_t deadline = pa_rtclock_now() + server_wait_us;
    while (audio_output.music_heard_at.load(std::memory_order_relaxed) == music_pending &&
           iterate_before(deadline)) {
    }
    long long pending = music_pending;
    audio_output.music_heard_at.compare_exchange_strong(pending, music_absent);
    // Nothing clears running: the thread iterates until the process ends.
    while (audio_output.running) pa_mainloop_iterate(loop, 1, nullptr);
}

void on_stream_write(pa_stream* s, std::size_t nbytes, void* /*userdata*/) {
    if (!s || nbytes == 0) return;
    // Until the music starts the player must not move: the song's first sample is the
    // first written, just before the stream is uncorked (start_music).
    ModulePlayer* const player = audio_output.player;
    if (!audio_output.music_started || !player) {
        // libpulse passes the whole of what the server asks for so far, which start_music
        // writes.
        audio_output.requested = nbytes;
        return;
    }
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
        render_module_frames(player, static_cast<float*>(buffer), static_cast<long>(frames), gain);
        pa_stream_write(s, buffer, frames * frame_bytes, nullptr, 0, PA_SEEK_RELATIVE);
        frames_left -= frames;
    }
}
