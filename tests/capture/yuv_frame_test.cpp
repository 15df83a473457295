// The .mp4's picture conversion against BT.709's formulas worked out in floating point: the
// read-back's BGRA rows (bottom first) into 4:2:0 limited-range Y'CbCr, top row first, each
// chroma sample the mean of its column pair filtered down the rows with capture's eight
// taps; and on every instruction set it is compiled for, byte for byte against the integer
// arithmetic those formulas are rounded to, written out plainly here.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "capture/yuv_frame.h"

namespace {
struct Picture {
    int width, height;
    std::vector<unsigned char> bgra;  // bottom row first, as glReadPixels gives it
    const unsigned char* at(int x, int top_row) const {
        return &bgra[(static_cast<std::size_t>(height - 1 - top_row) * width + x) * 4];
    }
};

Picture random_picture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Picture p{width, height,
              std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 4)};
    for (unsigned char& v : p.bgra) v = static_cast<unsigned char>(random() & 0xff);
    return p;
}

std::vector<unsigned char> converted(const Picture& p) {
    std::vector<unsigned char> yuv(yuv420_frame_bytes(p.width, p.height));
    bgra_to_yuv420(p.bgra.data(), p.width, p.height, yuv.data());
    return yuv;
}

// The formulas: Kr 0.2126, Kb 0.0722, 219 and 224 levels from 16 and 128.
double luma(const unsigned char* p) {
    return 16.0 + 219.0 / 255.0 * (0.2126 * p[2] + 0.7152 * p[1] + 0.0722 * p[0]);
}
double blue_difference(double r, double g, double b) {
    return 128.0 + 224.0 / 255.0 * (-0.2126 * r - 0.7152 * g + 0.9278 * b) / 1.8556;
}
double red_difference(double r, double g, double b) {
    return 128.0 + 224.0 / 255.0 * (0.7874 * r - 0.7152 * g - 0.0722 * b) / 1.5748;
}

// The expected planes, unrounded: chroma of each column pair's mean, rows 2y - 3 to 2y + 4
// weighted -4 -11 31 112 112 31 -11 -4 (in 256ths), the edge rows repeated.
std::vector<double> expected(const Picture& p) {
    const int w = p.width, h = p.height;
    std::vector<double> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(luma(p.at(x, y)));
    const double weights[8] = {-4, -11, 31, 112, 112, 31, -11, -4};
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                double sum = 0.0;
                for (int t = 0; t < 8; ++t) {
                    const int row = std::clamp(2 * y - 3 + t, 0, h - 1);
                    const unsigned char* a = p.at(2 * x, row);
                    const unsigned char* b = p.at(2 * x + 1, row);
                    const double r = (a[2] + b[2]) / 2.0, g = (a[1] + b[1]) / 2.0,
                                 bl = (a[0] + b[0]) / 2.0;
                    sum += weights[t] / 256.0 *
                           (plane == 0 ? blue_difference(r, g, bl) : red_difference(r, g, bl));
                }
                out.push_back(std::clamp(sum, 0.0, 255.0));
            }
    return out;
}

TEST(YuvFrame, IsBt709LimitedRangeUprightWithTheRowFilteredChroma) {
    // 1030 columns: the 16- and 8-wide steps and the columns left over after them.
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1030, 22}}) {
        const Picture p = random_picture(width, height, 17);
        const std::vector<unsigned char> yuv = converted(p);
        const std::vector<double> want = expected(p);
        ASSERT_EQ(yuv.size(), want.size());
        ASSERT_EQ(yuv.size(), static_cast<std::size_t>(width) * height * 3 / 2);
        double worst = 0.0;
        std::size_t off_by_one = 0;
        for (std::size_t i = 0; i < yuv.size(); ++i) {
            const double error = std::fabs(yuv[i] - want[i]);
            worst = std::max(worst, error);
            off_by_one += error > 0.5;
        }
        // Rounded to the nearest level but for the last bits of the fixed-point weights.
        EXPECT_LT(worst, 0.52) << width;
        EXPECT_LT(off_by_one, yuv.size() / 500) << width;
    }
}

TEST(YuvFrame, KeepsGreyNeutralAndBlackAndWhiteAtTheEndsOfTheRange) {
    for (const auto& [level, y] : {std::pair{0, 16}, std::pair{255, 235}, std::pair{128, 126}}) {
        Picture p{64, 8, std::vector<unsigned char>(64 * 8 * 4, static_cast<unsigned char>(level))};
        const std::vector<unsigned char> yuv = converted(p);
        EXPECT_EQ(std::count(yuv.begin(), yuv.begin() + 64 * 8, y), 64 * 8) << level;
        EXPECT_EQ(std::count(yuv.begin() + 64 * 8, yuv.end(), 128), 64 * 8 / 2) << level;
    }
}

// Each row is done a vector's width at a time (8 to 32 pixels on x86-64, by instruction
// set), and the columns left over through a copy padded to that width. A picture whose last
// columns repeat its first ones shows the steps agree: the repeated columns are done by
// another step than the ones they copy, or a padded one.
struct ColumnSteps {
    int width;
    const char* steps;
};

void PrintTo(const ColumnSteps& c, std::ostream* os) { *os << c.steps; }

class YuvFrameColumns : public testing::TestWithParam<ColumnSteps> {};

TEST_P(YuvFrameColumns, ComeOutTheSameFromEveryStep) {
    const int width = GetParam().width, copied = width >= 48 ? 16 : 2, height = 10;
    Picture p = random_picture(width, height, 5);
    const int from = width - copied;
    for (int y = 0; y < height; ++y)
        for (int x = from; x < width; ++x)
            std::copy_n(p.at(x - from, y), 4, const_cast<unsigned char*>(p.at(x, y)));
    const std::vector<unsigned char> yuv = converted(p);
    for (int y = 0; y < height; ++y)
        for (int x = from; x < width; ++x)
            EXPECT_EQ(yuv[y * width + x], yuv[y * width + x - from]) << y << " " << x;
    const int half = width / 2;
    const std::size_t planes = static_cast<std::size_t>(width) * height;
    for (std::size_t plane = planes; plane < yuv.size(); plane += half * height / 2)
        for (int y = 0; y < height / 2; ++y)
            for (int x = from / 2; x < half; ++x)
                EXPECT_EQ(yuv[plane + y * half + x], yuv[plane + y * half + x - from / 2])
                    << plane << " " << y << " " << x;
}

INSTANTIATE_TEST_SUITE_P(Widths, YuvFrameColumns,
                         testing::Values(ColumnSteps{18, "16_then_2"}, ColumnSteps{34, "32_then_2"},
                                         ColumnSteps{48, "32_then_16"},
                                         ColumnSteps{80, "64_then_16"}),
                         [](const auto& info) { return std::string(info.param.steps); });
// The conversion's integer arithmetic written out plainly, pixel by pixel: the weights in
// 1/32768 that the formulas above round to, each chroma sample the column pair's sum
// weighted and kept at 1/256 of a level, filtered down the rows in 256ths. Every way the
// conversion is done must give exactly these bytes.
std::vector<unsigned char> integer_formula(const Picture& p) {
    const int w = p.width, h = p.height;
    std::vector<unsigned char> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* c = p.at(x, y);
            out.push_back(static_cast<unsigned char>(
                (5983 * c[2] + 20127 * c[1] + 2032 * c[0] + (16 << 15) + (1 << 14)) >> 15));
        }
    const int weights[8] = {-4, -11, 31, 112, 112, 31, -11, -4};
    const int chroma_weights[2][3] = {{-3298, -11094, 14392}, {14392, -13073, -1319}};  // r g b
    for (const auto& [wr, wg, wb] : chroma_weights)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                int sum = (128 << 16) + (1 << 15);
                for (int t = 0; t < 8; ++t) {
                    const int row = std::clamp(2 * y - 3 + t, 0, h - 1);
                    const unsigned char* a = p.at(2 * x, row);
                    const unsigned char* b = p.at(2 * x + 1, row);
                    const int pair =
                        (wr * (a[2] + b[2]) + wg * (a[1] + b[1]) + wb * (a[0] + b[0])) >> 8;
                    sum += weights[t] * pair;
                }
                out.push_back(static_cast<unsigned char>(std::clamp(sum >> 16, 0, 255)));
            }
    return out;
}

// Frames narrower and wider by a little than every vector's step, short ones whose filter
// repeats the edge rows on both sides, and a whole 1080p one; random, so that a swapped
// channel, a flipped row or a column pair out of place changes bytes everywhere.
struct FrameCase {
    int width, height;
};

// Each instruction set that the conversion is compiled for and this processor has, made the
// only one there is in its turn.
class YuvFrameTargets : public testing::TestWithParam<std::int64_t> {
    void TearDown() override { hwy::SetSupportedTargetsForTest(0); }
};

TEST_P(YuvFrameTargets, GiveTheIntegerFormulasBytesExactly) {
    hwy::SetSupportedTargetsForTest(GetParam());
    ASSERT_STREQ(yuv_frame_target(), hwy::TargetName(GetParam()));
    const FrameCase cases[] = {{2, 2},  {6, 4},   {14, 6},  {18, 10}, {30, 2},    {34, 12},
                               {62, 8}, {66, 14}, {98, 18}, {130, 4}, {1030, 22}, {1920, 1080}};
    for (const auto& [width, height] : cases) {
        const Picture p = random_picture(width, height, width * 31 + height);
        const std::vector<unsigned char> yuv = converted(p);
        const std::vector<unsigned char> want = integer_formula(p);
        ASSERT_EQ(yuv.size(), want.size()) << width << "x" << height;
        const auto [got, wanted] = std::mismatch(yuv.begin(), yuv.end(), want.begin());
        EXPECT_TRUE(got == yuv.end()) << width << "x" << height << ": byte " << got - yuv.begin()
                                      << " is " << int(*got) << ", not " << int(*wanted);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, YuvFrameTargets,
                         testing::ValuesIn(hwy::SupportedAndGeneratedTargets()),
                         [](const auto& info) { return std::string(hwy::TargetName(info.param)); });
}  // namespace
