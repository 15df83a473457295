/*
 * Sets up three playback clients that differ in how samples reach the PulseAudio stream. Two share
 * start_with, which connects the stream, installs the given write callback, and only then starts
 * the thread that serves it; the third goes through start_audio_output. The callbacks run on that
 * thread and take player, gain and stream from the global audio_output. A setup failure detected
 * here ends the process.
 */
#include "playback_clients.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "audio/stream.h"
#include "audio/module_player.h"
#include "base/assets.h"

namespace {

// Two float channels of 4 bytes each.
constexpr std::size_t kFrameBytes = 8;

// The show's connection, audio thread and resume path, with another write callback.
pthread_t start_with(pa_stream_request_cb_t write) {
    if (!connect_playback_stream()) std::exit(1);
    pa_stream_set_write_callback(audio_output.stream, write, nullptr);
    pthread_create(
        &audio_output.thread, nullptr,
        [](void*) -> void* {
            serve_stream();
            return nullptr;
        },
        nullptr);
    create_module_player();
    resume_audio();
    return audio_output.thread;
}

void write_frame_by_frame(pa_stream* s, std::size_t nbytes, void*) {
    // The thread is already serving the stream before start_with creates the player, so early
    // requests can arrive with nothing to render and are left unanswered.
    if (!s || nbytes == 0 || !audio_is_playing() || !audio_output.player) return;
    float frame[2];
    for (std::size_t i = 0; i < nbytes / kFrameBytes; ++i) {
        render_module_frame(audio_output.player, frame);
        if (audio_output.gain != 1.0f) {
            frame[0] *= audio_output.gain;
            frame[1] *= audio_output.gain;
        }
        pa_stream_write(s, frame, kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    }
}

// Ten seconds of the music, rendered before the clock starts and played round and round.
std::vector<float> rendered;
// A byte offset, not a sample index; it stays below the buffer's size and on a frame boundary.
std::size_t rendered_at;

void write_rendered(pa_stream* s, std::size_t nbytes, void*) {
    if (!s || !audio_is_playing()) return;
    const std::size_t total = rendered.size() * sizeof(float);
    nbytes -= nbytes % kFrameBytes;
    // With 3840000 bytes in total and rendered_at at 3839000, a request for 4000 writes 1000,
    // wraps to 0, then writes 3000.
    while (nbytes > 0) {
        const std::size_t n = std::min(nbytes, total - rendered_at);
        pa_stream_write(s, reinterpret_cast<const char*>(rendered.data()) + rendered_at, n, nullptr,
                        0, PA_SEEK_RELATIVE);
        rendered_at = (rendered_at + n) % total;
        nbytes -= n;
    }
}

}  // namespace

pthread_t start_show_client() {
    start_audio_output();
    create_module_player();
    resume_audio();
    // The audio thread connects by itself; a bench without the show's sound measures nothing.
    while (audio_output.music_heard_at.load() == music_pending) usleep(1000);
    if (audio_output.music_heard_at.load() == music_absent) std::exit(1);
    return audio_output.thread;
}

pthread_t start_per_frame_client() { return start_with(write_frame_by_frame); }

pthread_t start_floor_client() {
    ModulePlayer* player = load_module_player(music_xm, music_xm_size, 48000);
    if (!player) std::exit(1);
    // Filled before start_with, because the callback reads it without a lock and divides by its
    // size.
    rendered.resize(2 * 48000 * 10);
    for (std::size_t i = 0; i < rendered.size(); i += 2) {
        render_module_frame(player, &rendered[i]);
        rendered[i] *= 2.0f;
        rendered[i + 1] *= 2.0f;
    }
    return start_with(write_rendered);
}
