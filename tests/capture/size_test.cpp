// Frames of other sizes than the design area's (--size): the show drawn at that size, its
// design area fitted in the middle as full screen fits it, black around it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "capture_process.h"
#include "fitted_picture.h"
#include "media.h"
#include "rgb.h"
#include "scratch_dir.h"

namespace {
struct SizeCase {
    std::vector<std::string> size_args;  // none: the default
    int width, height;
};

class CaptureSize : public testing::TestWithParam<SizeCase> {};

TEST_P(CaptureSize, GivesAVideoOfThatSize) {
    const SizeCase c = GetParam();
    ScratchDir dir;
    std::vector<std::string> args = {"--seconds", "0.1"};
    args.insert(args.end(), c.size_args.begin(), c.size_args.end());
    args.push_back(dir / "show.mp4");
    const CaptureEnd end = run_capture(capture_call(args));
    ASSERT_EQ(end.status, 0) << end.err;
    auto video = stream_facts(dir / "show.mp4", "v:0");
    EXPECT_EQ(video["width"], std::to_string(c.width));
    EXPECT_EQ(video["height"], std::to_string(c.height));
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["nb_read_frames"], "6");
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptureSize,
                         testing::Values(SizeCase{{}, 1024, 768},
                                         SizeCase{{"--size", "720p"}, 1280, 720},
                                         SizeCase{{"--size=1080p"}, 1920, 1080},
                                         SizeCase{{"--size", "1440p"}, 2560, 1440},
                                         SizeCase{{"--size", "2160p"}, 3840, 2160},
                                         SizeCase{{"--size", "1600x1200"}, 1600, 1200},
                                         SizeCase{{"--size", "320x240"}, 320, 240},
                                         SizeCase{{"--size", "7680x4320"}, 7680, 4320}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

RgbImage only_frame(const std::string& file, int width, int height) {
    const auto frames = decoded_frames(file, {0}, width, height);
    if (frames.size() != 1) return {};
    return {width, height, frames[0]};
}

TEST(CaptureSizes, A1080pFrameIsTheDesignFrameDrawnLargerWithBlackAround) {
    ScratchDir dir;
    // The main scene at 5 s: the logo, the cube and the scroller's glyphs.
    for (const std::string size : {"1024x768", "1080p"}) {
        const CaptureEnd end = run_capture(capture_call(
            {"--start", "5", "--seconds", "0.02", "--size", size, dir / (size + ".mkv")}));
        ASSERT_EQ(end.status, 0) << end.err;
    }
    const RgbImage design = only_frame(dir / "1024x768.mkv", 1024, 768);
    const RgbImage large = only_frame(dir / "1080p.mkv", 1920, 1080);
    ASSERT_EQ(design.rgb.size(), 1024u * 768 * 3);
    ASSERT_EQ(large.rgb.size(), 1920u * 1080 * 3);
    const Rgb purple{77, 0, 77};
    int purple_pixels = 0;
    for (std::size_t i = 0; i < design.rgb.size(); i += 3)
        purple_pixels += near(Rgb{design.rgb[i], design.rgb[i + 1], design.rgb[i + 2]}, purple, 1);
    EXPECT_GT(purple_pixels, 1024 * 768 / 2);  // the main scene, not an empty frame

    // Scaled back to the design size, the same picture but for the scaling's blur.
    const double db = psnr(fitted_back_to_design(large), design);
    EXPECT_GE(db, 30.0);
    EXPECT_LT(db, 99.0);
    // 1440 x 1080 in the middle, black on either side, the scene's purple up to its edges.
    EXPECT_EQ(lit_outside_picture(large), 0);
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = &large.rgb[(static_cast<std::size_t>(y) * 1920 + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    };
    for (int y : {0, 540, 1079}) {
        EXPECT_TRUE(near(at(240, y), purple, 1)) << "left edge, row " << y;
        EXPECT_TRUE(near(at(1679, y), purple, 1)) << "right edge, row " << y;
    }
    // Neither stretched nor squeezed: the logo where the fitted design puts it.
    const Box want = expected_logo_box(1920, 1080), got = measured_logo_box(large);
    EXPECT_NEAR(got.left, want.left, 2.0);
    EXPECT_NEAR(got.right, want.right, 2.0);
    EXPECT_NEAR(got.top, want.top, 2.0);
    EXPECT_NEAR(got.bottom, want.bottom, 2.0);
}

std::string file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(CaptureSizes, TheDesignSizeGivenIsTheDefaultByteForByte) {
    ScratchDir dir;
    for (const auto& [name, args] :
         {std::pair<std::string, std::vector<std::string>>{"default.mkv", {}},
          {"given.mkv", {"--size", "1024x768"}}}) {
        std::vector<std::string> call = {"--seconds", "1", "--fps", "30"};
        call.insert(call.end(), args.begin(), args.end());
        call.push_back(dir / name);
        const CaptureEnd end = run_capture(capture_call(call));
        ASSERT_EQ(end.status, 0) << end.err;
    }
    const std::string a = file_bytes(dir / "default.mkv");
    EXPECT_GT(a.size(), 10000u);
    EXPECT_TRUE(a == file_bytes(dir / "given.mkv")) << "the two files differ";
}
}  // namespace
