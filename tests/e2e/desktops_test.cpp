// The show on desktops harsher than the rig's usual one: a screen with real video modes
// (Xorg on the dummy video driver) that full screen switches, sound servers that hang or
// answer late, and a monitor unplugged while the show runs.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "desktop.h"
#include "keyboard.h"
#include "pause.h"
#include "pulse_calls.h"
#include "scene.h"
#include "show_exit.h"
#include "show_run.h"
#include "sink_capture.h"
#include "sink_inputs.h"
#include "sound_evidence.h"
#include "window_state.h"

namespace {
constexpr Geometry kCentred{448, 156, 1024, 768};  // on the 1920 x 1080 screen
constexpr Geometry kFullScreen{0, 0, 1024, 768};   // in the screen's own 1024 x 768 mode

// session.sh starts the rig's own sound servers from here; set before any desktop starts.
const bool rig_programs_known =
    setenv("RIG_PROGRAMS", RIG_PROGRAMS, 1) == 0 && setenv("RIG_LAUNCHER", RIG_LAUNCHER, 1) == 0;

// The mode the rig found the monitor in when it started the screen.
std::string starting_mode(const Desktop& desktop) {
    return command_output("cat " + desktop.dir + "/screen-mode 2>/dev/null | tr -d '\\n'");
}

// ---- Full screen on a screen whose mode it changes ----

enum class End { Escape, Close, Signal };

struct FullScreenEnd {
    const char* name;
    End end;
    int signal_number;  // for End::Signal: the show is then killed by the same signal
};

class FullScreenEnds : public testing::TestWithParam<FullScreenEnd> {};

TEST_P(FullScreenEnds, WithTheScreensOwnModeBackBeforeTheProcessIsGone) {
    const FullScreenEnd& c = GetParam();
    // Closing the window is the window manager's doing.
    ShowRun run(c.end == End::Close ? "--xorg --wm" : "--xorg");
    ASSERT_FALSE(run.window().empty());
    const Desktop& desktop = run.desktop();
    const std::string own_mode = screen_mode(desktop);
    ASSERT_EQ(own_mode, "1920x1080");
    ASSERT_EQ(starting_mode(desktop), own_mode);

    focus_window(desktop, run.window());
    press_keys(desktop, "F11");
    ASSERT_TRUE(wait_for_screen_mode(desktop, "1024x768")) << screen_mode(desktop);
    EXPECT_EQ(wait_for_geometry(desktop, run.window(), kFullScreen), kFullScreen);

    switch (c.end) {
    case End::Escape:
        press_keys(desktop, "Escape");
        break;
    case End::Close:
        EXPECT_EQ(run_on(desktop, "wmctrl -c \"Vantrel - Tollmere\" && echo asked"), "asked\n");
        break;
    case End::Signal:
        kill(run.show().pid, c.signal_number);
        break;
    }
    if (c.end == End::Signal)
        expect_signalled_show_dies_of(run, c.signal_number, 2.0);
    else
        expect_closed_show_ends_with(run, 0, 2.0);
    // Read at once, without waiting: the mode must be back by the time the process is gone.
    EXPECT_EQ(screen_mode(desktop), own_mode);
}

INSTANTIATE_TEST_SUITE_P(Ways, FullScreenEnds,
                         testing::Values(FullScreenEnd{"Escape", End::Escape, 0},
                                         FullScreenEnd{"WindowClosed", End::Close, 0},
                                         FullScreenEnd{"SIGINT", End::Signal, SIGINT},
                                         FullScreenEnd{"SIGTERM", End::Signal, SIGTERM},
                                         FullScreenEnd{"SIGHUP", End::Signal, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// Full screen and back on the real modes: the window is centred on the screen's own mode
// again, not on the 1024 x 768 it was switched to.
TEST(RealVideoModes, F11SwitchesTheScreenTo1024x768AndBackThenTheWindowIsCentredAgain) {
    ShowRun run("--xorg");
    ASSERT_FALSE(run.window().empty());
    const Desktop& desktop = run.desktop();
    ASSERT_EQ(wait_for_geometry(desktop, run.window(), kCentred), kCentred);
    focus_window(desktop, run.window());
    for (int round = 0; round < 2; ++round) {
        press_keys(desktop, "F11");
        EXPECT_TRUE(wait_for_screen_mode(desktop, "1024x768")) << "round " << round;
        EXPECT_EQ(wait_for_geometry(desktop, run.window(), kFullScreen), kFullScreen);
        press_keys(desktop, "F11");
        EXPECT_TRUE(wait_for_screen_mode(desktop, "1920x1080")) << "round " << round;
        EXPECT_EQ(wait_for_geometry(desktop, run.window(), kCentred), kCentred);
    }
    expect_escape_ends_with_zero(run);
    EXPECT_EQ(screen_mode(desktop), starting_mode(desktop));
}

// ---- A monitor that goes away ----

TEST(MonitorUnplugged, F11ThenDoesNothingAndTheShowGoesOnToEndWithZero) {
    ShowRun run("--xorg");
    ASSERT_FALSE(run.window().empty());
    const Desktop& desktop = run.desktop();
    ASSERT_EQ(wait_for_geometry(desktop, run.window(), kCentred), kCentred);
    focus_window(desktop, run.window());

    rig_command(desktop, "unplug-monitor");
    ASSERT_EQ(screen_mode(desktop), "off");
    // The show takes keys in the order they come: Escape is seen only after F11 has been
    // handled, whatever that did.
    press_keys(desktop, "F11 Escape");
    expect_closed_show_ends_with(run, 0, 2.0);

    // With the monitor back, a new show goes full screen on it as ever.
    rig_command(desktop, "plug-monitor");
    ASSERT_EQ(screen_mode(desktop), "1920x1080");
    run.launch();
    ASSERT_FALSE(run.window().empty());
    focus_window(desktop, run.window());
    press_keys(desktop, "F11");
    EXPECT_TRUE(wait_for_screen_mode(desktop, "1024x768"));
    press_keys(desktop, "F11");
    EXPECT_TRUE(wait_for_screen_mode(desktop, "1920x1080"));
    EXPECT_EQ(wait_for_geometry(desktop, run.window(), kCentred), kCentred);
    expect_escape_ends_with_zero(run);
    EXPECT_EQ(screen_mode(desktop), starting_mode(desktop));
}

// ---- Sound servers that hang ----

double monotonic_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct StuckServer {
    const char* name;
    const char* desktop_options;
    bool freeze;  // the rig's PulseAudio daemon stopped with SIGSTOP before the show starts
};

class StuckSoundServer : public testing::TestWithParam<StuckServer> {};

// The show waits a second and a half for the server at most, its picture held black at the
// first frame meanwhile; well within this the window is drawn. Waiting for the server's
// answer without end would keep it black for 30 s.
constexpr double kFramesWithin = 10.0;
// The wait itself, from the connection to giving up on it, as the show's own libpulse
// calls time it (tests/e2e/pulse_probe.cpp): never shorter than the designed 1.5 s, which
// would cost a slow server its music, and at most a second longer. The second is for a
// loaded machine, where the loop may wake late after its deadline; a wait of 2.5 s or more
// is a longer bound, not a late wake-up. Timed inside the process, the wait does not
// depend on how long the rest of start-up takes, which load and emulation stretch.
constexpr double kDesignedWait = 1.5;
constexpr double kWaitMargin = 1.0;

TEST_P(StuckSoundServer, StartUpGoesOnSilentlyAndEscapeEndsTheShowWithZero) {
    ASSERT_TRUE(rig_programs_known);
    ShowRun run(GetParam().desktop_options, false);
    const Desktop& desktop = run.desktop();
    ASSERT_FALSE(desktop.pulse_server.empty());
    if (GetParam().freeze) rig_command(desktop, "freeze-sound");
    run.launch(with_pulse_probe(desktop));

    const std::string window = find_show_window(desktop, run.show().pid);
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(wait_for_frames(desktop, window, kFramesWithin));
    focus_window(desktop, window);
    press_keys(desktop, "Escape");
    expect_closed_show_ends_with(run, 0, 1.0);

    const std::vector<PulseCall> calls = pulse_calls(desktop);
    const PulseCall* connect = first_call(calls, "pa_context_connect", false);
    const PulseCall* give_up = first_call(calls, "pa_context_disconnect", false);
    ASSERT_NE(connect, nullptr);
    ASSERT_NE(give_up, nullptr) << "the show never gave the connection up";
    const double waited = give_up->seconds - connect->seconds;
    EXPECT_GE(waited, kDesignedWait);
    EXPECT_LT(waited, kDesignedWait + kWaitMargin);
    // Silent: the loop never ran, so nothing plays.
    EXPECT_EQ(first_call(calls, "pa_mainloop_iterate", true), nullptr);
}

// The frame loop runs while the show waits for the server, which holds only the picture's
// clock: Escape pressed during the wait ends the show at once, not once the wait is over.
TEST_P(StuckSoundServer, EscapeDuringTheWaitEndsTheShowBeforeTheWaitIsOver) {
    ASSERT_TRUE(rig_programs_known);
    ShowRun run(GetParam().desktop_options, false);
    const Desktop& desktop = run.desktop();
    ASSERT_FALSE(desktop.pulse_server.empty());
    if (GetParam().freeze) rig_command(desktop, "freeze-sound");
    run.launch(with_pulse_probe(desktop));

    const std::string window = find_show_window(desktop, run.show().pid);
    ASSERT_FALSE(window.empty());
    focus_window(desktop, window);
    press_keys(desktop, "Escape");
    const double pressed = monotonic_seconds();
    expect_closed_show_ends_with(run, 0, 1.0);
    const double ended = monotonic_seconds();

    const std::vector<PulseCall> calls = pulse_calls(desktop);
    const PulseCall* connect = first_call(calls, "pa_context_connect", false);
    ASSERT_NE(connect, nullptr);
    // Half a second of the wait left at least, for the key to reach the show.
    ASSERT_LT(pressed, connect->seconds + kDesignedWait - 0.5)
        << "the key was pressed too late into the wait to tell";
    EXPECT_LT(ended, connect->seconds + kDesignedWait)
        << "the show sat its wait for the server out before it took the key";
    EXPECT_EQ(first_call(calls, "pa_context_disconnect", false), nullptr)
        << "the show gave the server up before it ended";
}

INSTANTIATE_TEST_SUITE_P(Servers, StuckSoundServer,
                         testing::Values(StuckServer{"AcceptsAndNeverAnswers", "--silent-sound",
                                                     false},
                                         StuckServer{"DaemonStopped", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that takes half a second to answer is slow, not gone: the show plays on it.
TEST(SlowSoundServer, AnsweringHalfASecondLateStillGivesTheMusic) {
    ASSERT_TRUE(rig_programs_known);
    ShowRun run("--slow-sound 0.5");
    ASSERT_FALSE(run.window().empty());
    const Desktop& desktop = run.desktop();
    use_sound_server_of(desktop);

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kGiveUpAfter);
    bool playing = false;
    while (!playing && std::chrono::steady_clock::now() < deadline) {
        const auto streams = list_sink_inputs();
        playing = streams.size() == 1 && streams[0].name == "Playback" && !streams[0].corked;
        if (!playing) pause_for(0.1);
    }
    ASSERT_TRUE(playing);
    pa_simple* capture = open_sink_capture();
    ASSERT_NE(capture, nullptr);
    const std::vector<float> recorded = read_sink_capture(capture, 48000);
    pa_simple_free(capture);
    const RecordingFacts facts = examine_recording(recorded);
    EXPECT_GT(facts.music_frames, 24000);
    EXPECT_GT(facts.rms, 0.01);
    expect_escape_ends_with_zero(run);
}
}  // namespace
