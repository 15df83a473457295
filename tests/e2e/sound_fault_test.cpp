// The show when its sound server is missing, fails it or dies under it: the pictures go on,
// nothing of the show busies itself with the lost connection, and Escape still ends it with 0.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>

#include <unistd.h>

#include "pause.h"
#include "processes.h"
#include "pulse_calls.h"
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
    ASSERT_TRUE(wait_until_playing(kGiveUpAfter));
    ASSERT_TRUE(wait_for_main_scene(run.desktop(), kLeft, kTop));
    const pid_t show = run.show().pid;
    const int sockets = open_sockets(show);
    kill_sound_server(run.desktop());
    // The show has noticed once libpulse has closed its end of the lost connection.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kGiveUpAfter);
    while (open_sockets(show) >= sockets && std::chrono::steady_clock::now() < deadline)
        pause_for(0.05);
    ASSERT_EQ(open_sockets(show), sockets - 1) << "the show kept its connection to a dead server";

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

// ---- Servers that take the connection and fail the show ----

struct FailingServer {
    const char* name;
    const char* desktop_options;
    bool stream_tried;  // the connection is made and it is the playback stream that fails
};

void PrintTo(const FailingServer& server, std::ostream* out) { *out << server.name; }

class FailingSoundServer : public testing::TestWithParam<FailingServer> {};

// How long start-up waits for a server that says nothing. A failure is an answer: the show
// takes it as it comes, and never waits this out.
constexpr double kServerWait = 1.5;

TEST_P(FailingSoundServer, StartUpTakesTheFailureAsItComesAndTheShowRunsSilentlyToItsScene) {
    const FailingServer& c = GetParam();
    ShowRun run(c.desktop_options, false);
    const Desktop& desktop = run.desktop();
    ASSERT_FALSE(desktop.pulse_server.empty());
    run.launch(with_pulse_probe(desktop));
    ASSERT_FALSE(run.window().empty());
    ASSERT_TRUE(wait_for_main_scene(desktop, kLeft, kTop));
    expect_moving_main_scene(desktop);
    expect_escape_ends_with_zero(run);

    const std::vector<PulseCall> calls = pulse_calls(desktop);
    const PulseCall* connect = first_call(calls, "pa_context_connect", false);
    const PulseCall* give_up = first_call(calls, "pa_context_disconnect", false);
    ASSERT_NE(connect, nullptr);
    ASSERT_NE(give_up, nullptr) << "the show never gave the connection up";
    EXPECT_LT(give_up->seconds - connect->seconds, kServerWait)
        << "the show waited for a server that had already answered";
    EXPECT_EQ(first_call(calls, "pa_stream_connect_playback", false) != nullptr, c.stream_tried);
    // Silent: no thread of the loop, so nothing of libpulse is called once start-up is over.
    for (const PulseCall& call : calls) EXPECT_FALSE(call.running) << call.name;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, FailingSoundServer,
    testing::Values(FailingServer{"PulseAudioWithNoOutputDevice", "--no-sink", true},
                    FailingServer{"AnswersInAnotherProtocol", "--foreign-sound", false}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
