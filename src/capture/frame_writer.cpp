// The thread that converts (for an .mp4) and writes each read-back frame to ffmpeg's pipe,
// and the slots the drawing hands it frames in, waited for asleep while ffmpeg is behind.
#include "capture/frame_writer.h"

#include <atomic>
#include <cerrno>

#include "base/demo_state.h"
#include "capture/encoder.h"
#include "capture/frame_size.h"
#include "capture/poll_deadline.h"
#include "capture/yuv_frame.h"

namespace {
// Handed to write_rows as its stop flag: since it stays 0, a write interrupted by a signal is
// resumed, and false means a real error.
const std::atomic<int> never{0};

bool write_one(FrameWriter* w, const unsigned char* bgra) {
    if (w->to_yuv) {
        bgra_to_yuv420(bgra, frame_size.width, frame_size.height, w->yuv.data());
        // The planes go out as one row as long as the whole buffer, so the step of 0 never moves
        // anything.
        return write_rows(w->encoder, w->yuv.data(), 0, w->yuv.size(), 1, &never);
    }
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(frame_size.width) * 4;
    // Starts at the last row in memory, the picture's top, and steps backwards: 4 rows of 16 bytes
    // are taken from offsets 48, 32, 16 and 0.
    return write_rows(w->encoder, bgra + (frame_size.height - 1) * row, -row,
                      static_cast<std::size_t>(row), frame_size.height, &never);
}

void* write_frames(void* argument) {
    auto* w = static_cast<FrameWriter*>(argument);
    pthread_mutex_lock(&w->lock);
    for (;;) {
        while (w->written == w->filled && !w->closing) pthread_cond_wait(&w->changed, &w->lock);
        // Closing alone does not end the loop: frames still queued are written first.
        if (w->written == w->filled) break;
        const unsigned char* frame = w->frames[w->written % frame_slots];
        // Converting and writing run unlocked, so the main thread can go on taking and queueing
        // slots. This frame's slot cannot be given out meanwhile, because `written` rises only
        // afterwards.
        pthread_mutex_unlock(&w->lock);
        const bool ok = write_one(w, frame);
        const int error = errno;
        pthread_mutex_lock(&w->lock);
        if (!ok) {
            w->failed = true;
            w->error = error;
            break;
        }
        ++w->written;
        pthread_cond_broadcast(&w->changed);
    }
    // On failure this wakes a next_frame_slot waiting for a slot, which then sees `failed` and
    // returns -1.
    pthread_cond_broadcast(&w->changed);
    pthread_mutex_unlock(&w->lock);
    return nullptr;
}
}  // namespace

bool start_frame_writer(FrameWriter* writer, Encoder* encoder, bool to_yuv) {
    writer->encoder = encoder;
    writer->to_yuv = to_yuv;
    // Sized before the thread exists, since the thread fills it without the lock.
    if (to_yuv) writer->yuv.resize(yuv420_frame_bytes(frame_size.width, frame_size.height));
    if (pthread_create(&writer->thread, nullptr, write_frames, writer) != 0) return false;
    writer->started = true;
    return true;
}

// `taken - written` counts the slots still in use, from being given out until written. With taken
// 6 and written 2 all four are busy; once written is 3, the call returns 6 % 4 = 2, the slot just
// freed.
int next_frame_slot(FrameWriter* writer, const std::atomic<int>* stop) {
    pthread_mutex_lock(&writer->lock);
    // A signal does not end a condition wait: look at the stop flag ten times a second.
    while (!writer->failed && !*stop && writer->taken - writer->written == frame_slots) {
        ++writer->slot_waits;
        wait_a_tenth_of_a_second_at_most(&writer->changed, &writer->lock);
    }
    const int slot = writer->failed || *stop ? -1 : static_cast<int>(writer->taken++ % frame_slots);
    pthread_mutex_unlock(&writer->lock);
    return slot;
}

void queue_frame(FrameWriter* writer, const unsigned char* bottom_up_bgra) {
    pthread_mutex_lock(&writer->lock);
    // The position comes from `filled`, not from the caller, so frames must be queued in the order
    // their slots were taken.
    writer->frames[writer->filled % frame_slots] = bottom_up_bgra;
    ++writer->filled;
    pthread_cond_broadcast(&writer->changed);
    pthread_mutex_unlock(&writer->lock);
}

bool finish_frame_writer(FrameWriter* writer) {
    if (writer->started) {
        pthread_mutex_lock(&writer->lock);
        writer->closing = true;
        pthread_cond_broadcast(&writer->changed);
        pthread_mutex_unlock(&writer->lock);
        pthread_join(writer->thread, nullptr);
        writer->started = false;
    }
    // Read without the lock, as the thread has been joined or never ran.
    return !writer->failed && writer->written == writer->filled;
}
