#pragma once
// Sound: one PulseAudio playback stream fed with the embedded module from a second thread.

#include <pthread.h>
#include <pulse/mainloop.h>
#include <pulse/context.h>
#include <pulse/stream.h>
#include <atomic>
#include <cstddef>

struct ModulePlayer;

// AudioOutput: the one mutable record of the sound side; its single instance,
// audio_output, is defined in audio_output.cpp. Which thread writes what is noted per field.
struct AudioOutput {
    pa_mainloop* mainloop;  // main thread during start-up; audio thread iterates it afterwards
    pa_context* context;
    pa_stream* stream;
    pthread_t thread;
    unsigned char running;  // main thread, once, before the audio thread exists
    ModulePlayer* player;   // main thread, before the first frame; audio thread reads
    float gain;             // likewise
    float sample_frame[2];  // audio thread (the write callback)
    std::atomic<bool> resume_requested;  // main thread sets, audio thread takes
};

extern AudioOutput audio_output;

void start_audio_output();      // never fails loudly: on any failure the show runs silent
void create_module_player();    // exit(1) when the module is refused
bool audio_is_playing();
void resume_audio();
void* audio_thread_main(void* unused);
void on_stream_write(pa_stream* s, std::size_t nbytes, void* userdata);
