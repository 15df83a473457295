// A capture drawn in spans by processes of capture's own and joined: the lossless frames
// and music are those of one process, and in the .mp4 every frame comes once, at its own
// time, the frames on both sides of each join where they belong, the music unchanged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_options.h"
#include "capture/span_capture.h"
#include "capture_process.h"
#include "command.h"
#include "fitted_picture.h"
#include "media.h"
#include "process_end.h"
#include "processes.h"
#include "scratch_dir.h"

namespace {
// Two seconds of the main scene, from six seconds in: the scroller, which integrates the
// frame times, moves four and a half pixels a frame, so a frame drawn a frame early or
// late, or from a state not carried over, shows. Four spans, each drawing the frames
// before its own into a single pixel.
const std::vector<std::string> scene = {"--start", "6", "--seconds", "2"};
constexpr int scene_frames = 120;
constexpr int span_count = 4;

std::string captured(const ScratchDir& dir, const std::string& spans, const std::string& name) {
    std::vector<std::string> args = {"--jobs", spans};
    args.insert(args.end(), scene.begin(), scene.end());
    args.push_back(dir / name);
    const CaptureEnd end = run_capture(capture_call(args));
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.err, "");
    return dir / name;
}

// Where each span after the first begins, counted from the capture's first frame.
std::vector<int> joins() {
    CaptureOptions options;
    options.start = 6;
    options.seconds = 2;
    const CaptureRange range = capture_range(options);
    std::vector<int> at;
    for (const FrameRange& r : plan_spans(range, span_count))
        if (r.first != range.first_frame)
            at.push_back(static_cast<int>(r.first - range.first_frame));
    return at;
}

RgbImage image(std::vector<std::uint8_t> rgb) {
    return {design_width, design_height, std::move(rgb)};
}

std::vector<double> packet_times(const std::string& file) {
    std::istringstream in(
        command_output("ffprobe -v error -select_streams v:0 -show_entries "
                       "packet=pts_time -of csv=p=0 '" +
                       file + "'"));
    std::vector<double> times;
    for (double t; in >> t;) times.push_back(t);
    std::sort(times.begin(), times.end());
    return times;
}

struct Plan {
    const char* name;
    long first_frame, frames;
    int asked;
    long spans;  // as many as asked, but never more than the frames
};

class CaptureSpanPlan : public testing::TestWithParam<Plan> {};

TEST_P(CaptureSpanPlan, CoversEveryFrameOnceInOrderLaterSpansNoLonger) {
    const Plan& c = GetParam();
    CaptureRange range{};
    range.fps = 60;
    range.first_frame = c.first_frame;
    range.frames = c.frames;
    const std::vector<FrameRange> ranges = plan_spans(range, c.asked);
    ASSERT_EQ(static_cast<long>(ranges.size()), c.spans);
    long next = c.first_frame;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].first, next) << "span " << i;
        EXPECT_GE(ranges[i].count, 1) << "span " << i;
        // A later span draws more frames before it into a single pixel: it is given fewer.
        if (i > 0) {
            EXPECT_LE(ranges[i].count, ranges[i - 1].count) << "span " << i;
        }
        next = ranges[i].first + ranges[i].count;
    }
    EXPECT_EQ(next, c.first_frame + c.frames);
    // Shorter by what the frames before cost, not by most of the span: the last span of a
    // minute in seven is more than half the first.
    if (c.spans > 1 && c.frames > 1000) {
        EXPECT_GT(2 * ranges.back().count, ranges.front().count);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureSpanPlan,
                         testing::Values(Plan{"OneSpan", 0, 3600, 1, 1},
                                         Plan{"AMinuteInSeven", 0, 3600, 7, 7},
                                         Plan{"FromAnHourIn", 216000, 3600, 7, 7},
                                         Plan{"FramesNotDividing", 0, 121, 4, 4},
                                         Plan{"FewerFramesThanSpans", 0, 3, 8, 3},
                                         Plan{"OneFrame", 60, 1, 16, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Machine {
    const char* name;
    int cores;
    double seconds;
    OutputKind kind;
    int spans;
};

class CaptureAutomaticSpans : public testing::TestWithParam<Machine> {};

TEST_P(CaptureAutomaticSpans, OneSpanForTwoCoresOfAtLeastFourSecondsAtMostEight) {
    const Machine& c = GetParam();
    CaptureOptions options;
    options.seconds = c.seconds;
    EXPECT_EQ(automatic_spans(capture_range(options), c.kind, c.cores), c.spans);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureAutomaticSpans,
                         testing::Values(Machine{"TwoCores", 2, 60, output_mp4, 1},
                                         Machine{"ThreeCores", 3, 60, output_mp4, 1},
                                         Machine{"FourCores", 4, 60, output_mp4, 2},
                                         Machine{"FifteenCores", 15, 60, output_mkv, 7},
                                         Machine{"SixtyFourCores", 64, 60, output_mp4, 8},
                                         Machine{"JustUnderTwoSpansOfFourSeconds", 15, 7.99,
                                                 output_mp4, 1},
                                         Machine{"TwoSpansOfFourSeconds", 15, 8, output_mp4, 2},
                                         Machine{"DirectoryOfFrames", 15, 60, output_directory, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureSpans, GiveTheLosslessFramesAndMusicOfOneProcess) {
    ScratchDir dir;
    const std::string one = captured(dir, "1", "one.mkv");
    const std::string spans = captured(dir, std::to_string(span_count), "spans.mkv");
    const std::string hashes = frame_hashes(one);
    ASSERT_FALSE(hashes.empty());
    // Every video frame and every block of music, hashed in order.
    EXPECT_TRUE(frame_hashes(spans) == hashes) << "the frames or the music differ";
    // The spans' files and music are gone with their directory.
    EXPECT_EQ(dir.listing().find(".spans-"), std::string::npos) << dir.listing();
}

TEST(CaptureSpans, PutEachMp4FrameOnceAtItsTimeAndBesideItsJoinWhereItBelongs) {
    ScratchDir dir;
    const std::string lossless = captured(dir, "1", "lossless.mkv");
    const std::string one = captured(dir, "1", "one.mp4");
    const std::string spans = captured(dir, std::to_string(span_count), "spans.mp4");

    const std::vector<double> times = packet_times(spans);
    ASSERT_EQ(times.size(), static_cast<std::size_t>(scene_frames));
    for (int i = 0; i < scene_frames; ++i) EXPECT_NEAR(times[i], i / 60.0, 1e-6) << "frame " << i;

    // The last frame before each join and the first after it, each nearer its own lossless
    // frame than the one before or after (neighbours differ by a scroller step, about 5 dB).
    const std::vector<int> at = joins();
    ASSERT_EQ(at.size(), static_cast<std::size_t>(span_count - 1));
    std::vector<int> wanted;
    for (int j : at)
        for (int k = j - 2; k <= j + 1; ++k) wanted.push_back(k);
    const auto decoded = decoded_frames(spans, wanted);
    const auto reference = decoded_frames(lossless, wanted);
    ASSERT_EQ(decoded.size(), wanted.size());
    ASSERT_EQ(reference.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); i += 4)
        for (std::size_t k = i + 1; k <= i + 2; ++k) {
            const double own = psnr(image(decoded[k]), image(reference[k]));
            EXPECT_GT(own, 33.0) << "frame " << wanted[k];
            EXPECT_GT(own, psnr(image(decoded[k]), image(reference[k - 1])) + 1.0)
                << "frame " << wanted[k] << " is its predecessor";
            EXPECT_GT(own, psnr(image(decoded[k]), image(reference[k + 1])) + 1.0)
                << "frame " << wanted[k] << " is its successor";
        }

    // The music is encoded once, as one process encodes it: sample for sample the same.
    const std::vector<float> music = decoded_music(one);
    ASSERT_FALSE(music.empty());
    EXPECT_EQ(decoded_music(spans).size(), music.size());
    EXPECT_EQ(differing_samples(decoded_music(spans), music), 0);
}

// Capture run on a terminal of its own (a pseudo-terminal), as a user runs it: what it
// shows there is read as it comes.
struct OnATerminal {
    pid_t pid = -1;
    int master = -1;
    std::string shown;
    explicit OnATerminal(const std::vector<std::string>& args) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        const std::string terminal = ptsname(master);
        std::vector<std::string> argv = capture_command();
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> words;
        for (std::string& word : argv) words.push_back(word.data());
        words.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            setsid();
            const int slave = open(terminal.c_str(), O_RDWR);
            for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
            execvp(words[0], words.data());
            _exit(127);
        }
    }
    ~OnATerminal() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    // Reads what came within `ms`; false once capture has closed the terminal.
    bool read_some(int ms) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return true;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return false;
        shown.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    ProcessEnd wait_for_end() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (read_some(100) && std::chrono::steady_clock::now() < deadline) {
        }
        // The terminal closes as capture ends; it is reaped a moment later.
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) != pid)
            if (std::chrono::steady_clock::now() > deadline)
                return {};
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pid = -1;
        return process_end(status);
    }
};

// The span whose file a process of capture's writes: the number in the name of its
// hidden temporary, which it holds open from before it draws anything; -1 while it has none.
int span_of(pid_t process) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        const std::size_t at = target.find("/.span-");
        if (!error && at != std::string::npos) return std::stoi(target.substr(at + 7, 3));
    }
    return -1;
}

template <typename F>
bool wait_until(OnATerminal* run, F reached) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (reached()) return true;
        run->read_some(20);
    }
    return false;
}

// Two minutes in, a second of frames in three spans: each process first draws the 7200
// frames before the capture's start (those before its own span too), so the progress line
// of those frames is shown first, and ends only once the slowest process is past them; the
// frames' line then counts what every span's process has reported, up to all of them.
TEST(CaptureSpansProgress, EndsTheLeadInWithTheSlowestSpanAndCountsEverySpansFrames) {
    if (capture_is_emulated()) GTEST_SKIP() << "an emulated capture draws in one process";
    ScratchDir dir;
    OnATerminal run(
        {"--jobs", "3", "--fps", "60", "--start", "120", "--seconds", "1", dir / "p.mkv"});
    ASSERT_GT(run.pid, 0);
    CaptureOptions options;
    options.start = 120;
    options.seconds = 1;
    const std::vector<FrameRange> ranges = plan_spans(capture_range(options), 3);
    ASSERT_EQ(ranges.size(), 3u);

    // The last span's process is held from before it has drawn anything until the other
    // two have ended.
    pid_t last = -1;
    std::vector<pid_t> others;
    EXPECT_TRUE(wait_until(&run, [&] {
        for (const ChildProcess& child : children_of(run.pid)) {
            if (child.name != "capture") continue;
            const int span = span_of(child.pid);
            if (span == 2 && last < 0) {
                kill(child.pid, SIGSTOP);
                last = child.pid;
            } else if (span >= 0 && span != 2 &&
                       std::find(others.begin(), others.end(), child.pid) == others.end()) {
                others.push_back(child.pid);
            }
        }
        return last > 0 && others.size() == 2;
    })) << "no three processes for the spans";
    ASSERT_GT(last, 0);
    EXPECT_TRUE(wait_until(&run, [&] {
        for (pid_t other : others)
            if (process_exists(other)) return false;
        return true;
    })) << "the first two spans did not end";
    run.read_some(300);
    const std::string held = run.shown;
    kill(last, SIGCONT);
    EXPECT_EQ(run.wait_for_end(), exited_with(0)) << run.shown;
    EXPECT_TRUE(std::filesystem::exists(dir / "p.mkv"));

    // While it was held, the frames before the start were still being counted.
    EXPECT_NE(held.find("\rcapture: before the start, frame "), std::string::npos) << held;
    EXPECT_EQ(held.find("\rcapture: before the start, frame 7200 of 7200, "), std::string::npos)
        << held;
    EXPECT_EQ(held.find('\n'), std::string::npos) << held;
    EXPECT_EQ(held.find("\rcapture: frame "), std::string::npos) << held;
    // Then they were all drawn, and their line ended before the frames' began; the frames'
    // first count has the two ended spans' frames in it already, the last all of them.
    const std::string& shown = run.shown;
    const std::size_t lead_in = shown.find("\rcapture: before the start, frame 7200 of 7200, ");
    const std::size_t frames = shown.find("\rcapture: frame ");
    ASSERT_NE(lead_in, std::string::npos) << shown;
    ASSERT_NE(frames, std::string::npos) << shown;
    EXPECT_LT(shown.find('\n', lead_in), frames) << shown;
    const long first_count = std::stol(shown.substr(frames + 16));
    EXPECT_GE(first_count, ranges[0].count + ranges[1].count) << shown;
    // Its speed is of the time since the spans began, as the first two spans took it all to
    // draw their frames: far below the hundred times real time that would have those 42
    // frames drawn in 7 ms, as counting from the lead-in's end would.
    const std::size_t speed_at = shown.find(", ", frames) + 2;
    EXPECT_LT(std::stod(shown.substr(speed_at)), 100.0) << shown;
    EXPECT_NE(shown.find("\rcapture: frame 60 of 60, "), std::string::npos) << shown;
}
}  // namespace
