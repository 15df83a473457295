// Captures at any frame rate reach the main scene, the low ones of a GIF above all, whose
// frames may all miss the tenth of a second in which the curtain's bars meet.
#include <gtest/gtest.h>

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

TEST_P(CaptureAtRate, TheLastFrameOfSixSecondsIsTheMainScene) {
    const int fps = GetParam();
    ScratchDir dir;
    // The last frame of a six-second capture alone: --start draws every frame before it, as
    // a capture from the beginning does, and drops them.
    char start[32], one_frame[32];
    std::snprintf(start, sizeof start, "%.9f", (6.0 * fps - 1.0) / fps);
    std::snprintf(one_frame, sizeof one_frame, "%.9f", 1.0 / fps);
    const CaptureEnd end = run_capture(capture_call_without_display(
        {"--fps", std::to_string(fps), "--start", start, "--seconds", one_frame, dir / "last.mkv"}));
    ASSERT_EQ(end.status, 0) << end.err;
    const auto frames = decoded_frames(dir / "last.mkv", {0});
    ASSERT_EQ(frames.size(), 1u);
    const auto& f = frames[0];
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

INSTANTIATE_TEST_SUITE_P(Rates, CaptureAtRate, testing::ValuesIn(frame_rates),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::to_string(i.param) + "fps";
                         });
}  // namespace
