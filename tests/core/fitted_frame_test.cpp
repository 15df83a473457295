// The show in a framebuffer of another size than its design, as full screen gives it where
// the screen did not switch to 1024 x 768: the same picture, scaled to fit and centred,
// black around it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "show_frames.h"

namespace {
constexpr double first_frame = 0.75;

TEST(FittedPicture, IsTheLargestCentredFourByThreeRectangle) {
    struct Case {
        int width, height;
        PictureArea want;  // from the lower-left corner, as glViewport takes it
    };
    const Case cases[] = {
        {1920, 1080, {240, 0, 1440, 1080}},  // pillarbox
        {1080, 1920, {0, 555, 1080, 810}},   // portrait: letterbox
        {640, 480, {0, 0, 640, 480}},        // smaller, same shape
        {1366, 768, {171, 0, 1024, 768}},    // a laptop panel: unscaled, in the middle
        {3840, 2160, {480, 0, 2880, 2160}},
        {1280, 1024, {0, 32, 1280, 960}},
        {1025, 768, {0, 0, 1024, 768}},  // a width one pixel over: rounds, never stretches
        // Sizes whose exact picture falls between pixels, rounded to the nearest, and an odd
        // margin left over, whose extra pixel goes to the right (or the top):
        {1280, 800, {106, 0, 1067, 800}},    // 1066.67 wide: rounds up
        {2560, 1600, {213, 0, 2133, 1600}},  // 2133.33: rounds down
        {3000, 2000, {166, 0, 2667, 2000}},  // 2666.67
        {1050, 1680, {0, 446, 1050, 788}},   // portrait, 787.5 high: a half rounds up
        {601, 1000, {0, 274, 601, 451}},     // odd, portrait: 450.75
        {1023, 767, {0, 0, 1023, 767}},      // a pixel under the design each way: 1022.67
    };
    for (const Case& c : cases) {
        const PictureArea a = fitted_picture(c.width, c.height, 1024, 768);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(a.x, c.want.x) << size;
        EXPECT_EQ(a.y, c.want.y) << size;
        EXPECT_EQ(a.width, c.want.width) << size;
        EXPECT_EQ(a.height, c.want.height) << size;
    }
}

// The curtain closing, the bars meeting, opening on the scene, and the main scene.
const double frame_times[] = {first_frame, first_frame + 0.8, first_frame + M_PI / 2,
                              first_frame + 2.0, 8.2};

// Each frame of the sequence in the design-sized test window, top row first.
std::vector<RgbImage> design_frames() {
    prepare_show();
    std::vector<RgbImage> frames;
    for (double t : frame_times) {
        frame_at(t);
        frames.push_back(read_framebuffer(1024, 768));
    }
    return frames;
}

class FittedFrames : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(FittedFrames, AreTheDesignFramesScaledWithBlackAroundThem) {
    const auto [width, height] = GetParam();
    const std::vector<RgbImage> reference = design_frames();

    open_sized_test_window(width, height);
    reset_demo_state();
    demo_state.cube_mesh = build_cube_mesh();
    demo_state.logo_texture = load_bitmap_texture(logo_bmp, logo_bmp_size);
    demo_state.framebuffer_width = width;
    demo_state.framebuffer_height = height;
    for (std::size_t i = 0; i < std::size(frame_times); ++i) {
        frame_at(frame_times[i]);
        const RgbImage frame = read_framebuffer(width, height);
        EXPECT_EQ(lit_outside_picture(frame), 0) << "frame " << i;
        // Scaled back, the same picture: nothing cropped or moved by more than the
        // scaling's own blur (which leaves above 30 dB even in the main scene's busiest
        // frame, with the glyphs' edges).
        EXPECT_GE(psnr(fitted_back_to_design(frame), reference[i]), 30.0) << "frame " << i;
        if (i + 1 < std::size(frame_times)) continue;
        // To the pixel where it lies and how large: purple to each of its edges.
        EXPECT_EQ(dark_on_picture_edges(frame), 0) << "frame " << i;
        // And neither stretched nor squeezed: a stretch by 1% still scores above 30 dB, but
        // moves the logo's far edge by several pixels.
        const Box want = expected_logo_box(width, height), got = measured_logo_box(frame);
        EXPECT_NEAR(got.left, want.left, 2.0);
        EXPECT_NEAR(got.right, want.right, 2.0);
        EXPECT_NEAR(got.top, want.top, 2.0);
        EXPECT_NEAR(got.bottom, want.bottom, 2.0);
    }
    open_test_window();
}

INSTANTIATE_TEST_SUITE_P(Screens, FittedFrames,
                         testing::Values(std::pair{1920, 1080}, std::pair{1080, 1920},
                                         std::pair{640, 480}, std::pair{1366, 768},
                                         std::pair{1280, 800}, std::pair{2560, 1600},
                                         std::pair{1050, 1680}, std::pair{601, 1000}),
                         [](const auto& i) {
                             return std::to_string(i.param.first) + "x" +
                                    std::to_string(i.param.second);
                         });
}  // namespace
