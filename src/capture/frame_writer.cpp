#include "capture/frame_writer.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>

#include "base/demo_state.h"
#include "capture/encoder.h"
#include "capture/frame_size.h"

namespace {
const volatile int never = 0;

void* write_frames(void* argument) {
    auto* w = static_cast<FrameWriter*>(argument);
    pthread_mutex_lock(&w->lock);
    for (;;) {
        while (w->written == w->filled && !w->closing) pthread_cond_wait(&w->changed, &w->lock);
        if (w->written == w->filled) break;
        const unsigned char* frame = w->buffers[w->written % frame_buffers];
        pthread_mutex_unlock(&w->lock);
        const bool ok = write_frame(w->encoder, frame, frame_size.width, frame_size.height, &never);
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
    pthread_cond_broadcast(&w->changed);
    pthread_mutex_unlock(&w->lock);
    return nullptr;
}
}  // namespace

bool start_frame_writer(FrameWriter* writer, Encoder* encoder) {
    writer->encoder = encoder;
    const std::size_t bytes = static_cast<std::size_t>(frame_size.width) * frame_size.height * 3;
    for (unsigned char*& b : writer->buffers) {
        b = static_cast<unsigned char*>(std::malloc(bytes));
        if (!b) return false;
    }
    if (pthread_create(&writer->thread, nullptr, write_frames, writer) != 0) return false;
    writer->started = true;
    return true;
}

unsigned char* next_frame_buffer(FrameWriter* writer, const volatile int* stop) {
    pthread_mutex_lock(&writer->lock);
    // A signal does not end a condition wait: look at the stop flag ten times a second.
    while (!writer->failed && !*stop && writer->filled - writer->written == frame_buffers) {
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += 100'000'000;
        if (until.tv_nsec >= 1'000'000'000) {
            until.tv_nsec -= 1'000'000'000;
            ++until.tv_sec;
        }
        pthread_cond_timedwait(&writer->changed, &writer->lock, &until);
    }
    unsigned char* buffer =
        writer->failed || *stop ? nullptr : writer->buffers[writer->filled % frame_buffers];
    pthread_mutex_unlock(&writer->lock);
    return buffer;
}

void queue_frame(FrameWriter* writer) {
    pthread_mutex_lock(&writer->lock);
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
    return !writer->failed && writer->written == writer->filled;
}
