// Picture and music in step, measured from outside the real show (tests/support/in_step.h):
// its window read back from the X server and its music recorded from the null sink, on one
// clock, on PulseAudio and on PipeWire.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "in_step.h"
#include "rig_screen.h"
#include "show_run.h"
#include "sound_evidence.h"

namespace {
// Music and pictures start together, to within what a viewer can tell apart, and stay so
// for a minute (the sound card's clock and the show's part by about 25 ms in ten).
constexpr double kInStep = 0.020;
// The song from its first sample: without its first buffer written before the uncork, the
// server plays from an empty buffer and drops the first 20 ms or so of what comes late.
// The recording itself may miss its first fragment, 2.5 ms.
constexpr double kMusicLost = 0.010;

class InStep : public testing::TestWithParam<SoundServer> {};

TEST_P(InStep, PictureAndMusicStartTogetherAndStaySoForAMinute) {
    // Emulated, the show draws a few frames a second, which brackets the moment each frame's
    // clock stands for no finer than that, and the cube drawn for the matching takes minutes.
    if (std::string(DEMO_BINARY) != DEMO_FILE) GTEST_SKIP() << "the show runs inside an emulator";
    ShowRun run(GetParam().rig_option, false);
    ASSERT_FALSE(run.desktop().pulse_server.empty());
    const InStepResult r = measure_in_step(
        run.desktop().display, run.desktop().pulse_server, kCentredLeft, kCentredTop,
        {6.0, 20.0, 60.0}, [](void* c) { static_cast<ShowRun*>(c)->launch(); }, &run);
    ASSERT_EQ(r.fault, "");
    for (const InStepCheck& c : r.checks) {
        std::printf("%s at %4.0f s: picture minus music %+6.1f ms (%d frames, bracket %.1f ms)\n",
                    GetParam().name, c.at, c.picture_minus_music * 1000, c.frames,
                    c.bracket * 1000);
        EXPECT_LT(std::fabs(c.picture_minus_music), kInStep)
            << "at " << c.at << " s the picture is " << c.picture_minus_music * 1000
            << " ms ahead of the music (" << c.frames << " frames, their moments bracketed to "
            << c.bracket * 1000 << " ms)";
    }
    EXPECT_LT(r.music_lost, kMusicLost) << "of the song's first seconds never reached the sink";
    EXPECT_GT(r.music_lost, -kMusicLost);
}

INSTANTIATE_TEST_SUITE_P(Servers, InStep, testing::ValuesIn(kSoundServers),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
