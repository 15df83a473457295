#include "audio/audio_output.h"

namespace {

// Runs between iterations, when no PulseAudio call is in progress on this loop.
void take_resume_request() {
    if (!audio_output.resume_requested.exchange(false, std::memory_order_acquire)) return;
    if (audio_is_playing()) return;
    // Not waited for: the server starts asking for data once it has uncorked the stream.
    pa_operation* op = pa_stream_cork(audio_output.stream, 0, nullptr, nullptr);
    if (op) pa_operation_unref(op);
}

}  // namespace

void* audio_thread_main(void* /*unused*/) {
    if (!audio_output.running) return nullptr;
    // Nothing clears running: the thread iterates until the process ends.
    while (audio_output.running) {
        pa_mainloop_iterate(audio_output.mainloop, 1, nullptr);
        take_resume_request();
    }
    return nullptr;
}
