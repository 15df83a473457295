#pragma once
// The music of a capture: the show's module player rendered offline at the show's playback
// gain, sample n of the track at show time t0 + n / rate, written as raw float32 stereo
// frames from a thread of its own while the frames are drawn.

#include <pthread.h>

#include <atomic>
#include <string>

struct ModulePlayer;

struct MusicWriter {
    ModulePlayer* player = nullptr;
    int fd = -1;  // taken over: closed by the writer when the track is written
    long first_sample = 0;
    long samples = 0;
    pthread_t thread{};
    bool started = false;
    int write_error = 0;  // errno of a failed write, 0 when all was written
    std::atomic<bool> cancelled{false};
};

// Loads the player on the calling thread; false with a message when it is refused.
bool start_music_writer(MusicWriter* music, int fd, long first_sample, long samples,
                        std::string* error);
// Waits for the writer; true when the whole track was written.
bool finish_music_writer(MusicWriter* music);
// Stops the writer within a block, wherever it is (an hour of music before --start takes
// a while to render), and waits for it.
void cancel_music_writer(MusicWriter* music);
