// Capture at the edges of what it accepts and of where it runs: the highest frame rate,
// starts that fall between frames, a rate that does not divide the music's, a display a
// user sees, and the progress line with only one of its streams on a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "capture_process.h"
#include "media.h"
#include "rig.h"
#include "scratch_dir.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace {
// The hashes of the video frames alone, in order.
std::vector<std::string> video_hashes(const std::string& file) {
    std::vector<std::string> hashes;
    std::istringstream lines(frame_hashes(file));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("0,", 0) == 0) hashes.push_back(line.substr(line.rfind(',') + 2));
    return hashes;
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9f", seconds);
    return text;
}

struct Range {
    const char* name;
    int fps;
    const char* start;
    const char* seconds;
    // What the options must come to: frames counted from the show's first, and the music's
    // stereo frames at 48000 a second, each rounded to the nearest whole one.
    long first_frame, frames, first_sample, samples;
};

class CaptureRange : public testing::TestWithParam<Range> {};

TEST_P(CaptureRange, HoldsTheNearestWholeFramesAndTheMusicFromTheFirstOnesMoment) {
    const Range& c = GetParam();
    ScratchDir dir;
    const std::string fps = std::to_string(c.fps);
    const CaptureEnd end = run_capture(capture_call(
        {"--fps", fps, "--start", c.start, "--seconds", c.seconds, dir / "range.mkv"}));
    ASSERT_EQ(end.status, 0) << end.err;
    auto video = stream_facts(dir / "range.mkv", "v:0");
    EXPECT_EQ(video["r_frame_rate"], fps + "/1");
    EXPECT_EQ(video["nb_read_frames"], std::to_string(c.frames));
    const std::vector<float> music = decoded_music(dir / "range.mkv");
    EXPECT_EQ(music.size(), 2u * static_cast<std::size_t>(c.samples));
    EXPECT_EQ(differing_samples(music, offline_music(c.first_sample, c.samples)), 0);
    if (c.first_frame == 0) return;

    // The frames are those of a capture from the show's first frame, from first_frame on.
    const double whole = static_cast<double>(c.first_frame + c.frames) / c.fps;
    const CaptureEnd from_start = run_capture(
        capture_call({"--fps", fps, "--seconds", seconds_text(whole), dir / "whole.mkv"}));
    ASSERT_EQ(from_start.status, 0) << from_start.err;
    const std::vector<std::string> all = video_hashes(dir / "whole.mkv");
    ASSERT_EQ(all.size(), static_cast<std::size_t>(c.first_frame + c.frames));
    EXPECT_EQ(video_hashes(dir / "range.mkv"),
              std::vector<std::string>(all.begin() + c.first_frame, all.end()));
}

// At 30 frames a second frame 15 is 0.5 s and frame 16 0.533 s: 0.51 s rounds down to the
// one, 0.52 s up to the other (so neither floor nor ceiling passes both). At 7 a second a
// frame is 6857.14 samples: frame 5 begins at sample 34285.71 and 4 frames hold 27428.57,
// which round up (truncation would lose a sample of each).
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureRange,
    testing::Values(Range{"HighestRate", 240, "0", "0.05", 0, 12, 0, 2400},
                    Range{"StartJustPastAFrame", 30, "0.51", "0.2", 15, 6, 24000, 9600},
                    Range{"StartNearerTheNextFrame", 30, "0.52", "0.2", 16, 6, 25600, 9600},
                    Range{"RateThatDoesNotDivide48000", 7, "0.72", "0.5", 5, 4, 34286, 27429}),
    [](const auto& info) { return std::string(info.param.name); });

// A desktop of the test's own, so that every window on it is capture's.
struct PrivateScreen {
    Rig rig = start_rig("--no-pulse");  // the screen ends with the test, however it ends
    std::string display = rig_value(rig, "DISPLAY");
    ~PrivateScreen() { stop_rig(rig); }
};

// Listened to from before capture starts until after it ends: a window mapped even for a
// moment is seen, which a look at the windows while it runs would miss.
TEST(CaptureWindow, IsNeverMappedOnTheDisplayItDrawsOn) {
    const PrivateScreen screen;
    ASSERT_FALSE(screen.display.empty());
    Display* x = XOpenDisplay(screen.display.c_str());
    ASSERT_NE(x, nullptr);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);

    ScratchDir dir;
    CaptureCall call = capture_call({"--seconds", "0.5", dir / "show.mkv"});
    call.env = {{"DISPLAY", screen.display}};
    const CaptureEnd end = run_capture(call);
    EXPECT_EQ(end.status, 0) << end.err;

    XSync(x, False);
    int created = 0, mapped = 0;
    while (XPending(x)) {
        XEvent event;
        XNextEvent(x, &event);
        created += event.type == CreateNotify;
        mapped += event.type == MapNotify;
    }
    XCloseDisplay(x);
    EXPECT_GT(created, 0) << "capture made no window on this display";
    EXPECT_EQ(mapped, 0);
}

struct Streams {
    const char* name;
    const char* redirection;  // after the capture command, on a terminal of script(1)'s
    bool shown;
};

class CaptureProgressStreams : public testing::TestWithParam<Streams> {};

// The progress line is written to standard error, so it is shown exactly when standard
// error is a terminal, whatever standard output is.
TEST_P(CaptureProgressStreams, FollowStandardErrorAlone) {
    ScratchDir dir;
    std::string command;
    for (const std::string& word : capture_command()) command += word + " ";
    const std::string log = dir / "err.log";
    std::string redirection = GetParam().redirection;
    const std::size_t at = redirection.find("LOG");
    if (at != std::string::npos) redirection.replace(at, 3, "'" + log + "'");
    const std::string shown =
        command_output("script -qefc \"" + command + "--seconds 1 --fps 30 '" + (dir / "p.mkv") +
                       "' " + redirection + "\" /dev/null");
    EXPECT_EQ(shown.find("capture: frame 30 of 30") != std::string::npos, GetParam().shown)
        << shown;
    std::ifstream written(log);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "p.mkv"));
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureProgressStreams,
                         testing::Values(Streams{"StandardErrorToAFile", "2>LOG", false},
                                         Streams{"StandardOutputToAPipe", "| cat", true}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
