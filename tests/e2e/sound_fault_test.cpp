// The show when its sound server is missing or dies under it: the pictures go on, nothing
// of the show busies itself with the lost connection, and Escape still ends it with 0.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include <unistd.h>

#include "pause.h"
#include "processes.h"
#include "rig_screen.h"
#include "scene.h"
#include "show_exit.h"
#include "show_run.h"
#include "sink_inputs.h"
#include "sound_evidence.h"

namespace {
constexpr int kLeft = kCentredLeft, kTop = kCentredTop;

void expect_moving_main_scene(const Desktop& desktop) {
    const Screenshot a = take_screenshot(desktop);
    const Screenshot b = wait_for_movement(desktop, a, kLeft, kTop);
    ASSERT_EQ(a.width, kRigScreenWidth);
    ASSERT_EQ(b.width, kRigScreenWidth);
    EXPECT_TRUE(near(b.at(kLeft + 5, kTop + 5), kPurple, kShotTolerance));
    EXPECT_GT(pixels_changed(a, b, kLeft, kTop, kCubeArea), 164 * 168 / 10);
    EXPECT_GT(pixels_changed(a, b, kLeft, kTop, kTextBand), 1000);
}

TEST(SoundFault, WithoutASoundServerTheShowRunsSilentlyAndEndsWithZero) {
    ShowRun run("--no-pulse");
    ASSERT_FALSE(run.window().empty());
    ASSERT_TRUE(wait_for_main_scene(run.desktop(), kLeft, kTop));
    expect_moving_main_scene(run.desktop());
    expect_escape_ends_with_zero(run);
}

class ServerDies : public testing::TestWithParam<SoundServer> {};

TEST_P(ServerDies, MidShowThePicturesGoOnNoThreadSpinsAndEscapeEndsWithZero) {
    ShowRun run(GetParam().rig_option);
    ASSERT_FALSE(run.window().empty());
    use_sound_server_of(run.desktop());
    ASSERT_TRUE(wait_until_playing(10.0));
    ASSERT_TRUE(wait_for_main_scene(run.desktop(), kLeft, kTop));
    kill_sound_server(run.desktop());
    pause_for(0.5);  // for the show to notice

    std::map<pid_t, ShowThread> before;
    for (const ShowThread& t : threads_of(run.show().pid)) before[t.tid] = t;
    const auto start = std::chrono::steady_clock::now();
    expect_moving_main_scene(run.desktop());
    pause_for(1.5);
    const double ticks_elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
        static_cast<double>(sysconf(_SC_CLK_TCK));

    // The main thread draws and the software renderer's workers help it; every other
    // thread, the audio thread among them, has nothing left to do and must sleep.
    int quiet = 0;
    for (const ShowThread& t : threads_of(run.show().pid)) {
        if (t.tid == run.show().pid || t.name.rfind("llvmpipe-", 0) == 0 || !before.count(t.tid))
            continue;
        const long used = t.cpu_ticks - before[t.tid].cpu_ticks;
        EXPECT_LT(used, ticks_elapsed / 20) << "thread " << t.tid << " (" << t.name << ") spins";
        ++quiet;
    }
    EXPECT_GT(quiet, 0);
    EXPECT_TRUE(run.running());
    expect_escape_ends_with_zero(run);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerDies, testing::ValuesIn(kSoundServers),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
