#pragma once
// The frames' way to ffmpeg: a thread of its own writes each read-back frame to the pipe
// while the main thread draws the next, through a few buffers handed back and forth.

#include <pthread.h>

struct Encoder;

inline constexpr int frame_buffers = 3;

struct FrameWriter {
    Encoder* encoder = nullptr;
    unsigned char* buffers[frame_buffers] = {};
    long filled = 0;   // frames handed to the thread so far
    long written = 0;  // frames it has written so far
    bool closing = false;
    bool failed = false;  // a write failed; nothing more is written
    int error = 0;        // its errno
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    pthread_t thread{};
    bool started = false;
};

bool start_frame_writer(FrameWriter* writer, Encoder* encoder);
// The buffer for the next frame, once the thread is done with it; null when writing failed
// or, while waiting, *stop became set.
unsigned char* next_frame_buffer(FrameWriter* writer, const volatile int* stop);
// Hands the buffer last given by next_frame_buffer to the thread.
void queue_frame(FrameWriter* writer);
// Waits until every queued frame is written (or writing failed) and ends the thread;
// true when all were written. Safe to call more than once.
bool finish_frame_writer(FrameWriter* writer);
