// The native show's clock at the start: held at the first frame's time until the music's
// first sample is heard, then GLFW's timer from that moment on, and never held for longer
// than a sound server can sensibly take.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <pulse/rtclock.h>

#include <chrono>

#include "audio/stream.h"
#include "core/native_host.h"
#include "core/show_host.h"
#include "gl_window.h"

namespace {
long long now_us() { return static_cast<long long>(pa_rtclock_now()); }

// The show's start told to the native host at the first frame, whose time is GLFW's timer as
// the show reads it, with the music's first sample heard at `heard(now)` (a time,
// music_pending or music_absent), now read once the window is open: opening it takes a
// third of a second under emulation, which would otherwise count as time since the sample.
// The audio thread is not running, so nothing but the test writes the moment.
template <typename Heard>
double start_with_music_heard_at(Heard heard) {
    open_test_window();
    audio_output.music_heard_at.store(heard(now_us()));
    const double first_frame = glfwGetTime();
    native_host.show_starts(first_frame);
    return first_frame;
}

TEST(NativeClock, HeldAtTheFirstFrameUntilItsMusicIsHeardThenGlfwsTimer) {
    struct Case {
        const char* name;
        long long heard_before_us;  // how long before the start the first sample was heard
        double low, high;           // the clock's next reading, from the first frame's time
    };
    // Heard 0.2 s ago: the picture catches up those 0.2 s at once. No music to wait for:
    // the clock runs on from the first frame, the show silent.
    for (const Case& c :
         {Case{"heard 0.2 s ago", 200'000, 0.2, 0.45}, Case{"no music", -1, 0.0, 0.25}}) {
        const double first_frame = start_with_music_heard_at([&](long long now) {
            return c.heard_before_us < 0 ? music_absent : now - c.heard_before_us;
        });
        const double t = native_host.frame_time();
        EXPECT_GE(t, first_frame + c.low) << c.name;
        EXPECT_LE(t, first_frame + c.high) << c.name;
        EXPECT_GE(native_host.frame_time(), t) << c.name;
    }

    // Not heard yet: the first frame's time, frame after frame, however long it takes.
    const double first_frame = start_with_music_heard_at([](long long) { return music_pending; });
    for (int i = 0; i < 100; ++i) ASSERT_EQ(native_host.frame_time(), first_frame);
    // Then heard: from that moment on, the timer.
    audio_output.music_heard_at.store(now_us());
    const double t = native_host.frame_time();
    EXPECT_GE(t, first_frame);
    EXPECT_LE(t, first_frame + 0.25);
}

TEST(NativeClock, ASampleNamedFarAheadHoldsThePictureFourSecondsAtMost) {
    // A server that says the first sample will be heard a minute from now (a latency no
    // sink has, or a sink that never plays).
    const double first_frame =
        start_with_music_heard_at([](long long now) { return now + 60'000'000; });
    const auto start = std::chrono::steady_clock::now();
    double t = first_frame;
    while (t == first_frame && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        t = native_host.frame_time();
    const double held =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(held, 3.9);
    EXPECT_LE(held, 6.0);
    // Then the show goes on from its first frame, not a minute late.
    EXPECT_LE(t, first_frame + 0.25);
}
}  // namespace
