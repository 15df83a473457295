#pragma once
// Sound: one PulseAudio playback stream fed with the embedded module from a second thread.

#include <pthread.h>
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <atomic>
#include <cstddef>

struct ModulePlayer;

// What music_heard_at holds while the start of the music is not known, and once it is
// known that none will be heard (no server, a failed stream, a server that took too long).
inline constexpr long long music_pending = 0;
inline constexpr long long music_absent = -1;

// The one mutable record of the sound side; its single instance, audio_output, is defined
// in stream.cpp. The audio thread connects to the server and alone calls on the PulseAudio
// objects; the main thread merely raises resume_requested and wakes the loop.
struct AudioOutput {
    // Made by the main thread before the audio thread exists, so that resume_audio always
    // has a loop to wake (pa_mainloop_wakeup is thread-safe); never freed once that thread
    // runs, since the main thread may still wake it.
    pa_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;   // audio thread (or a test's or bench's own)
    pa_stream* stream = nullptr;     // audio thread; null: no stream ready (yet)
    pthread_t thread = 0;            // main thread, when it starts the audio thread
    unsigned char running = 0;       // audio thread, once its stream is ready
    ModulePlayer* player = nullptr;  // main thread, before the first frame; see resume_requested
    float gain = 1.0f;               // audio thread, as the music starts
    bool music_started = false;      // audio thread: the player may move from now on
    std::size_t requested = 0;       // audio thread: what the server asked for before that
    // Main thread raises it (release) in resume_audio, the audio thread takes it (acquire):
    // this hands over the start of the music and publishes player to that thread before it
    // first renders.
    std::atomic<bool> resume_requested = false;
    // When the song's first sample is heard, in microseconds of CLOCK_MONOTONIC
    // (pa_rtclock_now, and GLFW's timer too); music_pending or music_absent otherwise.
    // Written once by the audio thread (or by start_audio_output when there is no thread),
    // read by the native show's clock (core/native_host.cpp).
    std::atomic<long long> music_heard_at = music_pending;
};

extern AudioOutput audio_output;

// Starts the audio thread, which connects to the server while the window already runs. On
// any failure, and when the server has not made the stream ready within a second and a
// half, audio output stays absent (music_heard_at becomes music_absent) and the show runs
// silent.
void start_audio_output();
// The show's player over the embedded module, into audio_output: exit(1) when the replayer
// refuses the module.
void create_module_player();
// The same over any module bytes.
void create_module_player_from(const unsigned char* module, int length);
bool audio_is_playing();
// The show's first frame: the audio thread may start the music as soon as its stream is
// ready. Does not wait.
void resume_audio();
// The audio thread: connect_playback_stream, then serve_stream.
void* audio_thread_main(void* unused);
// What the audio thread does once its stream is ready, until the process ends: waits for the
// show's word, starts the music (its first buffer written before the stream is uncorked, so
// the song's first sample is never lost), learns when that sample is heard, and plays on.
void serve_stream();
void on_stream_write(pa_stream* s, std::size_t nbytes, void* userdata);

// Connects the context and the corked stream, iterating the loop on the calling thread for
// at most that second and a half (making the loop first unless one is there); true when
// the stream is ready, false (and no context or stream left in audio_output) otherwise.
bool connect_playback_stream();
