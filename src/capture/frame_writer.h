#pragma once
// The frames' way to ffmpeg: a thread of its own converts (for an .mp4) and writes each
// read-back frame to the pipe while the main thread draws the next ones. The read-back owns
// the frames' memory (capture_window.h), in a few slots that the two threads hand back and
// forth.

#include <pthread.h>

#include <atomic>
#include <vector>

struct Encoder;

inline constexpr int frame_slots = 4;

struct FrameWriter {
    Encoder* encoder = nullptr;
    bool to_yuv = false;             // convert to 4:2:0 before writing (capture/yuv_frame.h)
    std::vector<unsigned char> yuv;  // the thread's converted frame
    const unsigned char* frames[frame_slots] = {};  // BGRA, bottom row first
    long taken = 0;                                 // slots given out by next_frame_slot so far
    long filled = 0;                                // frames handed to the thread so far
    long written = 0;                               // frames it has written so far
    long slot_waits = 0;  // rounds next_frame_slot has waited for a slot, a tenth of a second
                          // each at most: how often the drawing wakes while the encoder is behind
    bool closing = false;
    bool failed = false;  // a write failed; nothing more is written
    int error = 0;        // its errno
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    pthread_t thread{};
    bool started = false;
};

bool start_frame_writer(FrameWriter* writer, Encoder* encoder, bool to_yuv);
// The slot for the next frame to read back, once the thread is done with the frame that
// was in it; -1 when writing failed or, while waiting, *stop became set.
int next_frame_slot(FrameWriter* writer, const std::atomic<int>* stop);
// Hands the next frame (read into the oldest slot given out and not yet queued) to the
// thread; its pixels stay where they are until the thread has written them.
void queue_frame(FrameWriter* writer, const unsigned char* bottom_up_bgra);
// Waits until every queued frame is written (or writing failed) and ends the thread;
// true when all were written. Safe to call more than once.
bool finish_frame_writer(FrameWriter* writer);
