#include "audio/audio_output.h"

void start_audio_output() {
    if (!connect_playback_stream()) return;
    // Set before the thread exists, so the thread sees it without further synchronisation.
    audio_output.running = 1;
    // Should the thread not start, nothing iterates the loop and the show is silent.
    pthread_create(&audio_output.thread, nullptr, audio_thread_main, nullptr);
}
