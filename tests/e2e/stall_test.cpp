// A machine that stalls the show around the moment its curtain meets (a loaded or
// swapping machine, a slow software renderer) still brings up the main scene.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "scene.h"
#include "show_exit.h"
#include "show_run.h"
#include "window_state.h"

namespace {
struct Stall {
    const char* name;
    double at;       // seconds after the first frame the stop may begin, bars still apart
    double seconds;  // how long the process stays stopped
};

// The bars meet between 1.52 s and 1.62 s. A stop of 5 s from 1 s, and one of 0.35 s
// begun from 1.3 s on (the probe stops only on a frame whose bars are still apart), both
// leave no frame in that interval.
const Stall stalls[] = {
    {"FiveSecondsFromOneSecond", 1.0, 5.0},
    {"AThirdOfASecondJustBeforeThePeak", 1.3, 0.35},
};

class Stalled : public testing::TestWithParam<Stall> {};

// Waits until the process is stopped; false if it ended or did not stop within `seconds`.
bool wait_for_stop(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) ==
                0 &&
            info.si_pid == pid)
            return info.si_code == CLD_STOPPED;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_P(Stalled, TheMainSceneStillComesAndEscapeEndsWithZero) {
    const Stall stall = GetParam();
    ShowRun run("--size 1920x1080", false);
    const std::string log = run.desktop().dir + "/stall.log";
    run.launch("LD_PRELOAD=" STALL_PROBE " STALL_PROBE_AT=" + std::to_string(stall.at) +
               " STALL_PROBE_LOG=" + log);
    ASSERT_TRUE(wait_for_stop(run.show().pid, 60.0)) << "the show never stalled before the peak";
    double stopped_at = 0.0;
    {
        std::ifstream in(log);
        ASSERT_TRUE(in >> stopped_at) << "the probe did not say when it stopped the show";
    }
    // The stall itself is what is tested: this period is the stimulus, not a wait. Where
    // frames came so slowly that the probe had to stop earlier than asked, the stall is
    // made long enough to reach past the 1.62 s at which the bars part again.
    std::this_thread::sleep_for(
        std::chrono::duration<double>(std::max(stall.seconds, 1.7 - stopped_at)));
    kill(run.show().pid, SIGCONT);

    ASSERT_FALSE(run.window().empty());
    ASSERT_TRUE(wait_for_main_scene(run.desktop(), kCentredLeft, kCentredTop))
        << "the picture stayed black after the stall";
    const Screenshot shot = take_screenshot(run.desktop());
    EXPECT_GT(pixels_unlike(shot, kCentredLeft, kCentredTop, kLogoArea, kPurple), 604 * 127 / 10)
        << "no logo";
    EXPECT_EQ(pixels_unlike(shot, kCentredLeft, kCentredTop, kCubeArea, kPurple), 164 * 168)
        << "no cube";
    expect_escape_ends_with_zero(run);
}

INSTANTIATE_TEST_SUITE_P(Stalls, Stalled, testing::ValuesIn(stalls),
                         [](const testing::TestParamInfo<Stall>& i) { return i.param.name; });
}  // namespace
