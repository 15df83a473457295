#pragma once
// Sound: one PulseAudio playback stream fed with the embedded module from a second thread.

#include <pthread.h>
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <atomic>
#include <cstddef>

struct ModulePlayer;

// The one mutable record of the sound side; its single instance, audio_output, is defined
// in stream.cpp. Once the audio thread runs, only it calls on the PulseAudio objects;
// the main thread merely raises resume_requested and wakes the loop.
struct AudioOutput {
    // Written by the main thread during start-up; afterwards used by the audio thread alone,
    // but for the thread-safe pa_mainloop_wakeup in resume_audio.
    pa_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;   // main thread, during start-up
    pa_stream* stream = nullptr;     // main thread, during start-up; null: audio output absent
    pthread_t thread = 0;            // main thread, when it starts the audio thread
    unsigned char running = 0;       // main thread, once, before the audio thread exists
    ModulePlayer* player = nullptr;  // main thread, before the first frame; see resume_requested
    float gain = 1.0f;               // main thread, before the first frame; see resume_requested
    // Main thread raises it (release) in resume_audio, the audio thread takes it (acquire):
    // this hands over the uncorking and publishes player and gain before the first render.
    std::atomic<bool> resume_requested = false;
};

extern AudioOutput audio_output;

// On any failure, and when the server has not made the stream ready within a second and a
// half, audio output stays absent and the show runs silent.
void start_audio_output();
// The show's player over the embedded module, into audio_output with its gain: exit(1) when
// the replayer refuses the module.
void create_module_player();
// The same over any module bytes.
void create_module_player_from(const unsigned char* module, int length);
bool audio_is_playing();
void resume_audio();
void* audio_thread_main(void* unused);
void on_stream_write(pa_stream* s, std::size_t nbytes, void* userdata);

// The first half of start_audio_output, apart so that the stream can be driven without the
// audio thread. Connects the context and the corked stream, iterating the loop on the
// calling thread for at most that second and a half; true when the stream is ready, false
// (and nothing left in audio_output) otherwise.
bool connect_playback_stream();
