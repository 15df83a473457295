#include "audio/audio_output.h"

void resume_audio() {
    if (!audio_output.stream || !audio_output.player) return;
    // The stream belongs to the audio thread now: hand it the request and wake its loop.
    // The release store also makes player and gain visible to that thread before it
    // first renders.
    audio_output.resume_requested.store(true, std::memory_order_release);
    pa_mainloop_wakeup(audio_output.mainloop);
}
