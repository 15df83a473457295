// Captured frames against the live drawing path: the same render_frame, in the tests' own
// hidden window and start-up state, given the same sequence of frame times; and two captures
// of one span against each other.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "capture/frame_clock.h"
#include "core/show_host.h"
#include "capture_process.h"
#include "media.h"
#include "scratch_dir.h"
#include "show_frames.h"

namespace {
constexpr int fps = 60;
// Counted from the show's first frame: the curtain closing, the first frame at the peak
// (the switch), and two main-scene frames after the curtain, the scroller moving between.
constexpr int curtain_frame = 40;
constexpr int switch_frame = 92;
constexpr int scene_frame = 230;

// The frames the live path draws when frame j comes at t0 + j / fps, for the wanted j.
std::vector<Frame> live_frames(const std::vector<int>& wanted, double t0 = first_frame_time) {
    prepare_show();
    std::vector<Frame> frames;
    for (int j = 0, next = 0; next < static_cast<int>(wanted.size()); ++j) {
        hold_frame_time(t0 + static_cast<double>(j) / fps);
        EXPECT_TRUE(render_frame());
        if (j == wanted[static_cast<std::size_t>(next)]) {
            frames.push_back(read_frame());
            ++next;
        }
    }
    return frames;
}

std::string file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Pixels of the live frame (bottom row first) that differ from the decoded one (top first).
int differing_pixels(const Frame& live, const std::vector<std::uint8_t>& decoded) {
    int n = 0;
    for (int y = 0; y < live.height; ++y)
        for (int x = 0; x < live.width; ++x) {
            const Rgb a = live.at(x, y);
            const std::uint8_t* b = &decoded[(static_cast<std::size_t>(y) * live.width + x) * 3];
            if (a.r != b[0] || a.g != b[1] || a.b != b[2]) ++n;
        }
    return n;
}

TEST(CaptureFrames, EqualTheLiveDrawingPathPixelForPixel) {
    ScratchDir dir;
    // On a private X server of capture's own, as on a machine without a display.
    const CaptureEnd end =
        run_capture(capture_call_without_display({"--seconds", "3.9", dir / "show.mkv"}));
    ASSERT_EQ(end.status, 0) << end.err;
    const std::vector<int> wanted = {curtain_frame, switch_frame, scene_frame, scene_frame + 1};
    const auto captured = decoded_frames(dir / "show.mkv", wanted);
    ASSERT_EQ(captured.size(), wanted.size());
    const std::vector<Frame> live = live_frames(wanted);
    for (std::size_t i = 0; i < wanted.size(); ++i)
        EXPECT_EQ(differing_pixels(live[i], captured[i]), 0) << "frame " << wanted[i];

    // What the frames show, so that the comparison is not one of empty pictures.
    const Frame& curtain = live[0];
    EXPECT_GT(curtain.at(512, 0).b, 200);  // the upper bar, still blue
    EXPECT_EQ(curtain.count(0, 380, 1024, 388, {0, 0, 0}, 0), 1024 * 8);  // black between
    const Rgb peak = live[1].at(0, 0);
    EXPECT_GT(peak.r, 200);
    EXPECT_EQ(live[1].count(0, 0, 1024, 768, peak, 0), 1024 * 768);  // bars meeting
    EXPECT_TRUE(near(live[2].at(0, 300), {77, 0, 77}, 1));           // the purple background
    // The scroller's band changes from one main-scene frame to the next.
    EXPECT_NE(std::vector<std::uint8_t>(captured[2].begin() + 660 * 3072,
                                        captured[2].begin() + 720 * 3072),
              std::vector<std::uint8_t>(captured[3].begin() + 660 * 3072,
                                        captured[3].begin() + 720 * 3072));
}

// Peak signal to noise of the decoded frame (top first) against the live one, in RGB.
double psnr_db(const Frame& live, const std::vector<std::uint8_t>& decoded) {
    double squares = 0.0;
    for (int y = 0; y < live.height; ++y)
        for (int x = 0; x < live.width; ++x) {
            const Rgb a = live.at(x, y);
            const std::uint8_t* b = &decoded[(static_cast<std::size_t>(y) * live.width + x) * 3];
            const int d[3] = {a.r - b[0], a.g - b[1], a.b - b[2]};
            for (int c : d) squares += c * c;
        }
    const double mean = squares / (3.0 * live.width * live.height);
    return 10.0 * std::log10(255.0 * 255.0 / mean);
}

TEST(CaptureFrames, InTheMp4AreTheLiveFramesWithOnlyTheCodecsLoss) {
    ScratchDir dir;
    const CaptureEnd end = run_capture(capture_call({"--seconds", "3.9", dir / "show.mp4"}));
    ASSERT_EQ(end.status, 0) << end.err;
    const std::vector<int> wanted = {curtain_frame, scene_frame, scene_frame + 1};
    const auto decoded = decoded_frames(dir / "show.mp4", wanted);
    ASSERT_EQ(decoded.size(), wanted.size());
    const std::vector<Frame> live = live_frames(wanted);
    // Measured 35 dB on the curtain's gradients and 38 on the main scene. Chroma planes
    // swapped give 18 to 20, the range mislabelled as full 25 to 27; a picture this close
    // to lossless would mean x264 was not asked to compress at all.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const double db = psnr_db(live[i], decoded[i]);
        EXPECT_GT(db, 33.0) << "frame " << wanted[i];
        EXPECT_LT(db, 45.0) << "frame " << wanted[i];
    }
}

TEST(CaptureFrames, FromALaterStartAreThoseOfTheWholeRun) {
    ScratchDir dir;
    // 3.5 s is frame 210: the frames before it are drawn, not written.
    const CaptureEnd end =
        run_capture(capture_call({"--start", "3.5", "--seconds", "0.4", dir / "late.mkv"}));
    ASSERT_EQ(end.status, 0) << end.err;
    const auto captured = decoded_frames(dir / "late.mkv", {scene_frame - 210, scene_frame - 209});
    ASSERT_EQ(captured.size(), 2u);
    const std::vector<Frame> live = live_frames({scene_frame, scene_frame + 1});
    EXPECT_EQ(differing_pixels(live[0], captured[0]), 0);
    EXPECT_EQ(differing_pixels(live[1], captured[1]), 0);
}

// Capture's frame 0 is the show at 0.125 s of GLFW's timer, when the live show typically
// draws its first frame; written out here rather than taken from capture, so that moving
// the origin fails this test by name. The cube's turn and the colours follow the timer
// itself, not the time since the first frame, so a main-scene frame shows the origin.
TEST(CaptureFrames, CountTheirTimesFromAnEighthOfASecond) {
    ScratchDir dir;
    const CaptureEnd end =
        run_capture(capture_call({"--start", "3.8", "--seconds", "0.016", dir / "origin.mkv"}));
    ASSERT_EQ(end.status, 0) << end.err;
    constexpr int frame = 228;  // 3.8 s at 60 frames a second
    const auto captured = decoded_frames(dir / "origin.mkv", {0});
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(differing_pixels(live_frames({frame}, 0.125)[0], captured[0]), 0);
}

TEST(CaptureFrames, TwoCapturesOfOneSpanAreIdentical) {
    ScratchDir dir;
    for (const char* name : {"a.mkv", "b.mkv"}) {
        const CaptureEnd end =
            run_capture(capture_call({"--seconds", "2", "--fps", "30", dir / name}));
        ASSERT_EQ(end.status, 0) << end.err;
    }
    const std::string a = frame_hashes(dir / "a.mkv");
    EXPECT_EQ(a, frame_hashes(dir / "b.mkv"));
    // The containers too, byte for byte: nothing random, no date.
    const std::string a_bytes = file_bytes(dir / "a.mkv");
    EXPECT_GT(a_bytes.size(), 10000u);
    EXPECT_TRUE(a_bytes == file_bytes(dir / "b.mkv")) << "the two files differ";
    // 60 frames and the music's packets, the frames not all alike.
    std::set<std::string> video_hashes;
    std::istringstream lines(a);
    int video_lines = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("0,", 0) == 0) {
            ++video_lines;
            video_hashes.insert(line.substr(line.rfind(',') + 1));
        }
    EXPECT_EQ(video_lines, 60);
    EXPECT_GT(video_hashes.size(), 40u);
}
}  // namespace
