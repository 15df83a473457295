// Captures at any frame rate reach the main scene, the low ones of a GIF above all, whose
// frames may all miss the tenth of a second in which the curtain's bars meet: the first frame
// past the meeting already shows it between the opening bars.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "capture_process.h"
#include "media.h"
#include "rgb.h"
#include "scratch_dir.h"

namespace {
const Rgb purple{77, 0, 77};

Rgb pixel(const std::vector<std::uint8_t>& rgb, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 1024 + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// 1 to 12 frames a second, of which 1, 2, 3, 4, 6 and 8 land no frame on the peak, and the
// rates people choose for video.
const int frame_rates[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 24, 25, 30, 50, 60, 120, 240};

class CaptureAtRate : public testing::TestWithParam<int> {};

// Frame `frame` of a capture at `fps` alone: --start draws every frame before it, as a
// capture from the beginning does, and drops them. Empty when capture failed.
std::vector<std::uint8_t> captured_frame(int fps, long frame, const ScratchDir& dir) {
    char start[32], one_frame[32];
    std::snprintf(start, sizeof start, "%.9f", static_cast<double>(frame) / fps);
    std::snprintf(one_frame, sizeof one_frame, "%.9f", 1.0 / fps);
    const CaptureEnd end = run_capture(capture_call_without_display(
        {"--fps", std::to_string(fps), "--start", start, "--seconds", one_frame, dir / "one.mkv"}));
    EXPECT_EQ(end.status, 0) << end.err;
    auto frames = decoded_frames(dir / "one.mkv", {0});
    EXPECT_EQ(frames.size(), 1u);
    return frames.empty() ? std::vector<std::uint8_t>{} : frames[0];
}

TEST_P(CaptureAtRate, TheLastFrameOfSixSecondsIsTheMainScene) {
    const int fps = GetParam();
    ScratchDir dir;
    const auto f = captured_frame(fps, 6L * fps - 1, dir);
    ASSERT_FALSE(f.empty());
    // Purple in the corners (the curtain is over), the cube's middle and the logo's
    // letters on it.
    for (auto [x, y] : {std::pair{4, 4}, {1019, 4}, {4, 763}, {1019, 763}})
        EXPECT_TRUE(near(pixel(f, x, y), purple, 2)) << fps << " fps, corner " << x << "," << y;
    EXPECT_FALSE(near(pixel(f, 512, 384), purple, 10)) << fps << " fps: no cube";
    int logo = 0;
    for (int y = 16; y < 143; ++y)
        for (int x = 210; x < 814; ++x) logo += !near(pixel(f, x, y), purple, 2);
    EXPECT_GT(logo, 604 * 127 / 4) << fps << " fps: no logo";
}

// Each bar of a frame e seconds into the curtain is 384 sin e rows high, to the nearest row,
// in the colour (sin a, 0, cos a) for a = height / 384.
int bar_rows(double e) { return static_cast<int>(std::lround(384.0 * std::sin(e))); }

// The first frame after the bars have met, or should have, whose bars leave a gap: at the
// rates that land no frame on the meeting, the frame that makes the switch itself.
TEST_P(CaptureAtRate, TheFirstFramePastTheMeetingShowsTheMainSceneBetweenTheBars) {
    const int fps = GetParam();
    long frame = 1;
    while (!(frame > fps * M_PI / 2 && bar_rows(static_cast<double>(frame) / fps) < 384)) ++frame;
    const double e = static_cast<double>(frame) / fps;
    const int rows = bar_rows(e);
    ScratchDir dir;
    const auto f = captured_frame(fps, frame, dir);
    ASSERT_FALSE(f.empty());
    const double a = rows / 384.0;
    const Rgb bar{static_cast<int>(std::lround(std::sin(a) * 255)), 0,
                  static_cast<int>(std::lround(std::cos(a) * 255))};
    // The bars, upper and lower, at either side.
    for (auto [x, y] : {std::pair{4, 0}, {1019, rows - 1}, {4, 767}, {1019, 768 - rows}})
        EXPECT_TRUE(near(pixel(f, x, y), bar, 3))
            << fps << " fps, frame " << frame << ": no bar at " << x << "," << y;
    // Between them, on the middle row, the purple background at both edges and the cube in
    // the middle: not the black of the closing curtain.
    for (int x : {4, 1019})
        EXPECT_TRUE(near(pixel(f, x, 384), purple, 2))
            << fps << " fps, frame " << frame << " (" << e << " s): not purple at " << x << ",384";
    EXPECT_FALSE(near(pixel(f, 512, 384), purple, 10)) << fps << " fps: no cube";
    EXPECT_FALSE(near(pixel(f, 512, 384), Rgb{0, 0, 0}, 10)) << fps << " fps: no cube";
}

INSTANTIATE_TEST_SUITE_P(Rates, CaptureAtRate, testing::ValuesIn(frame_rates),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::to_string(i.param) + "fps";
                         });
}  // namespace
