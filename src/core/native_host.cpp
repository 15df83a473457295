// The native show's side of the seam: GLFW's timer, which counts from GLFW's start, is the
// show's clock, and the show's start asks the audio thread for the music (audio/stream.h).
//
// Music and pictures start together. The first frame's time is GLFW's timer as ever; the
// music's first sample, though, is heard only once the sound server has the stream going,
// which takes from a few milliseconds to a second and more when start-up was slow or the
// server is busy (the connection is made while the window already runs). Until that sample
// is heard the clock stays at the first frame's time (the curtain has not begun: a black
// frame), and from then on it is GLFW's timer set back by that one offset, with
// glfwSetTime, so that the first frame's time falls on the moment the song's first sample
// is heard. Nothing aligns the two afterwards: the picture follows GLFW's timer and the
// music the sound card's clock, some 25 ms apart in ten minutes. Without sound, or when
// the server does not start the music in time, the clock goes on from the first frame's
// time, and the picture runs silent.
//
// While it waits the clock does not read GLFW's timer at all, so a frame's time is always
// the last one the show read from that timer (the probes of tests/e2e/ rely on it).
#include "core/native_host.h"

#include <GLFW/glfw3.h>
#include <pulse/rtclock.h>

#include "audio/stream.h"
#include "core/show_host.h"

namespace {
// The first frame's time while the clock waits for the music; 0 once it runs.
double held_at = 0.0;
// A server that names a moment still to come waits at most this long from the start: one
// that reported a latency of many seconds, or a sink that never plays, would otherwise keep
// the picture black that long. The slowest seen, PulseAudio's null sink at the stream's
// default buffer, plays the first sample 0.9 to 1.9 s after the uncork.
constexpr long long longest_hold_us = 4'000'000;
long long hold_until = 0;  // CLOCK_MONOTONIC, microseconds

double glfw_frame_time() {
    if (held_at != 0.0) {
        const long long heard = audio_output.music_heard_at.load(std::memory_order_relaxed);
        if (heard == music_pending) return held_at;
        double since = 0.0;
        if (heard != music_absent) {
            const auto now = static_cast<long long>(pa_rtclock_now());
            // Heard later than now: the server has it buffered and the sink plays it soon.
            if (now < heard && now < hold_until) return held_at;
            if (now > heard) since = static_cast<double>(now - heard) * 1e-6;
        }
        glfwSetTime(held_at + since);
        held_at = 0.0;
    }
    return glfwGetTime();
}

void start_music(double first_frame) {
    hold_until = static_cast<long long>(pa_rtclock_now()) + longest_hold_us;
    resume_audio();
    if (audio_output.music_heard_at.load(std::memory_order_relaxed) != music_absent)
        held_at = first_frame;
}
}  // namespace

const ShowHost native_host = {glfw_frame_time, start_music};
