// The read-back BGRA frame turned into the .mp4's 4:2:0 BT.709 limited-range picture, in
// Highway's portable vectors compiled for each instruction set and chosen as capture runs.
#include "capture/yuv_frame.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "a pixel read as 32 bits is B G R A from the low byte");

// The conversion is written once, with Highway's portable vectors, and compiled for every
// instruction set Highway knows on the processor family (foreach_target.h includes this
// file again for each, from HWY_TARGET_INCLUDE): SSSE3, SSE4, AVX2 and AVX-512 on x86-64,
// NEON and SVE (of any length) on AArch64, and Highway's emulation of 128-bit vectors in
// plain C++ on an x86-64 without SSSE3. The best one the processor has is chosen on the
// first frame. All of them do the same integer arithmetic, 16-bit numbers multiplied and
// summed in 32 bits, and narrow to bytes with the same saturation, so that a frame gives
// the same bytes on every machine.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "capture/yuv_frame.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef CAPTURE_YUV_FRAME_WEIGHTS
#define CAPTURE_YUV_FRAME_WEIGHTS
namespace {
// BT.709's weights scaled to limited range (219 levels of luma, 224 of chroma), in 1/32768.
// Rounded so that the luma weights sum to 219/255 and each chroma row to 0: grey stays
// exactly neutral.
constexpr std::int32_t y_r = 5983, y_g = 20127, y_b = 2032;
constexpr std::int32_t cb_r = -3298, cb_g = -11094, cb_b = 14392;
constexpr std::int32_t cr_r = 14392, cr_g = -13073, cr_b = -1319;
constexpr std::int32_t luma_offset = (16 << 15) + (1 << 14);

// Chroma halves the rows with a bicubic kernel (a = -0.6) stretched to two rows, eight taps
// in 1/256 centred between each pair, and the columns with the mean of each pair, as
// ffmpeg's scaler does: against the mean of a 2 x 2 block it keeps the glyphs' coloured
// edges from smearing into the rows above and below, measurably closer to the picture.
constexpr int taps = 8;
constexpr std::int32_t row_weights[taps] = {-4, -11, 31, 112, 112, 31, -11, -4};
// A pair's chroma is kept in 16 bits, at 1/256 of a level (its 1/32768 for the sum of two
// pixels, shifted by 8); the weights add 8 bits more.
constexpr int pair_shift = 8;
constexpr int final_shift = 15 + 1 - pair_shift + 8;
constexpr std::int32_t chroma_offset = (128 << final_shift) + (1 << (final_shift - 1));
}  // namespace
#endif

HWY_BEFORE_NAMESPACE();
namespace yuv_frame {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One step is as many pixels, column pairs or chroma samples as a vector has 32-bit lanes;
// the bytes are loaded and stored as that many lanes.
using I32 = hn::ScalableTag<std::int32_t>;
using U32 = hn::RebindToUnsigned<I32>;
using I16 = hn::Repartition<std::int16_t, I32>;  // two to each 32-bit lane
using U8 = hn::Rebind<std::uint8_t, I32>;
using Vec = hn::Vec<I32>;
using Pairs = hn::Vec<U32>;  // two 16-bit numbers in each lane, the first in the low half

// Each lane's low number times `low` plus its high one times `high`, in 32 bits: one
// instruction on x86-64 (pmaddwd), the 16-bit product that the vectors do fastest.
HWY_INLINE Vec weighted(Pairs numbers, std::int32_t low, std::int32_t high) {
    const I32 d;
    const auto weights =
        hn::BitCast(I16(), hn::Set(U32(), static_cast<std::uint32_t>(high) << 16 |
                                              (static_cast<std::uint32_t>(low) & 0xffff)));
    Vec odd = hn::Zero(d);
    const Vec even =
        hn::ReorderWidenMulAccumulate(d, hn::BitCast(I16(), numbers), weights, hn::Zero(d), odd);
    return hn::RearrangeToOddPlusEven(even, odd);
}

// The blue and red (or, `shift` 8, green and alpha) bytes of BGRA pixels as pairs.
template <int shift>
HWY_INLINE Pairs channels(Pairs pixels) {
    return hn::And(hn::ShiftRight<shift>(pixels), hn::Set(U32(), 0x00ff00ff));
}

// r, g and b weighted, from the blue-red and green-alpha pairs.
HWY_INLINE Vec weighted(Pairs blue_red, Pairs green_alpha, std::int32_t r_weight,
                        std::int32_t g_weight, std::int32_t b_weight) {
    return hn::Add(weighted(blue_red, b_weight, r_weight), weighted(green_alpha, g_weight, 0));
}

// The rows' pair chroma is kept by pairs of rows, 2m - 1 and 2m, each lane holding a
// column's from both: the upper row's in its low half, the lower row's in the high one, so
// that one load and one multiply-add take two of a chroma sample's taps. An edge row
// goes to both halves, as it stands for the row beyond the picture too.
enum class Rows { upper, lower, both };

HWY_INLINE void store_pair_chroma(Vec chroma, Rows rows, std::uint32_t* lanes) {
    const U32 du;
    const Pairs v = hn::BitCast(du, chroma);
    const Pairs low = hn::Set(du, 0xffff);
    if (rows == Rows::upper)
        hn::StoreU(hn::And(v, low), du, lanes);
    else if (rows == Rows::lower)
        hn::StoreU(hn::Or(hn::And(hn::LoadU(du, lanes), low), hn::ShiftLeft<16>(v)), du, lanes);
    else
        hn::StoreU(hn::Or(hn::And(v, low), hn::ShiftLeft<16>(v)), du, lanes);
}

HWY_INLINE Vec luma(Pairs blue_red, Pairs green_alpha) {
    return hn::ShiftRight<15>(
        hn::Add(weighted(blue_red, green_alpha, y_r, y_g, y_b), hn::Set(I32(), luma_offset)));
}

// Luma and pair chroma of one step of column pairs (twice as many pixels), read once.
HWY_INLINE void row_step(const unsigned char* bgra, unsigned char* luma_out, Rows rows,
                         std::uint32_t* cb, std::uint32_t* cr) {
    Pairs left, right;
    hn::LoadInterleaved2(U32(), reinterpret_cast<const std::uint32_t*>(bgra), left, right);
    const Pairs left_br = channels<0>(left), left_ga = channels<8>(left);
    const Pairs right_br = channels<0>(right), right_ga = channels<8>(right);
    // A pair's two luma levels side by side in the low 16 bits of its lane, in the order of
    // the pixels, as the lanes narrowed to 16 bits store them.
    const Vec both_luma =
        hn::Or(luma(left_br, left_ga), hn::ShiftLeft<8>(luma(right_br, right_ga)));
    const hn::Rebind<std::uint16_t, I32> du16;
    hn::StoreU(hn::DemoteTo(du16, both_luma), du16, reinterpret_cast<std::uint16_t*>(luma_out));
    // Sums of two bytes: 9 bits, each in its own half.
    const Pairs blue_red = hn::Add(left_br, right_br);
    const Pairs green_alpha = hn::Add(left_ga, right_ga);
    store_pair_chroma(hn::ShiftRight<pair_shift>(weighted(blue_red, green_alpha, cb_r, cb_g, cb_b)),
                      rows, cb);
    store_pair_chroma(hn::ShiftRight<pair_shift>(weighted(blue_red, green_alpha, cr_r, cr_g, cr_b)),
                      rows, cr);
}

// One step of chroma samples, from column x on, from the four pairs of rows they cover.
HWY_INLINE void filter_step(const std::uint32_t* const* pairs_of_rows, std::size_t x,
                            unsigned char* out) {
    Vec sum = hn::Set(I32(), chroma_offset);
    for (int t = 0; t < taps; t += 2)
        sum = hn::Add(sum, weighted(hn::LoadU(U32(), pairs_of_rows[t / 2] + x), row_weights[t],
                                    row_weights[t + 1]));
    // Saturated to 0-255, which the filter's overshoot at sharp edges can leave.
    hn::StoreU(hn::DemoteTo(U8(), hn::ShiftRight<final_shift>(sum)), U8(), out);
}

// step(x, to) for x = 0, n, 2n... below count, each writing n bytes of each output from x
// on (to[i] is out[i] + x); the last, where fewer than n are left, writes into copies of
// which they are taken.
template <std::size_t outputs, class Step>
HWY_INLINE void in_steps(std::size_t count, std::size_t n, std::array<unsigned char*, outputs> out,
                         Step step) {
    std::size_t x = 0;
    std::array<unsigned char*, outputs> to;
    for (; x + n <= count; x += n) {
        for (std::size_t i = 0; i < outputs; ++i) to[i] = out[i] + x;
        step(x, to);
    }
    if (x == count) return;
    HWY_ALIGN unsigned char last[outputs][HWY_MAX_BYTES];
    for (std::size_t i = 0; i < outputs; ++i) to[i] = last[i];
    step(x, to);
    for (std::size_t i = 0; i < outputs; ++i) std::memcpy(out[i] + x, last[i], count - x);
}

// The `bytes` of a row from `at` on, or where fewer than a step's `wanted` are left, a copy
// of them padded with zeros.
HWY_INLINE const unsigned char* step_input(const unsigned char* at, std::size_t bytes,
                                           std::size_t wanted, unsigned char* copy) {
    if (bytes >= wanted) return at;
    std::memset(copy, 0, wanted);
    std::memcpy(copy, at, bytes);
    return copy;
}

void convert(const unsigned char* bottom_up_bgra, int width, int height, unsigned char* yuv) {
    const std::size_t n = hn::Lanes(I32());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t half_width = static_cast<std::size_t>(width / 2);
    // The pair chroma of the last four pairs of rows, which is all that one chroma row's
    // taps reach: rows are turned into luma and pairs only as the chroma rows need them, so
    // that the pairs stay in the first-level cache rather than going through memory as a
    // whole frame of them would. Each row is a whole number of steps long, so that the last
    // step of a row writes and reads it in place. The writer thread's own, kept between
    // frames: Cb's four, then Cr's.
    constexpr int slots = taps / 2;
    const std::size_t ring_width = (half_width + n - 1) / n * n;
    thread_local std::vector<std::uint32_t> ring;
    ring.resize(ring_width * slots * 2);
    const auto pairs_of_rows = [&](int plane, int m) {
        return &ring[static_cast<std::size_t>(plane * slots + m % slots) * ring_width];
    };
    HWY_ALIGN unsigned char padded[2 * HWY_MAX_BYTES];  // a row's last pixels, for one step
    int next_row = 0;  // the next row, from the top, to turn into luma and pairs
    const auto convert_row = [&](int y) {
        const unsigned char* row =
            bottom_up_bgra + static_cast<std::size_t>(height - 1 - y) * stride;
        if (y + 2 < height)
            for (std::size_t at = 0; at < stride; at += 64)
                __builtin_prefetch(row - 2 * stride + at);
        // Rows 2m - 1 and 2m make pair m; the first row stands for row -1 too, the last
        // (odd) one for the row after it.
        const Rows rows = y == 0 || y == height - 1 ? Rows::both
                          : y % 2                   ? Rows::upper
                                                    : Rows::lower;
        std::uint32_t* cb = pairs_of_rows(0, (y + 1) / 2);
        std::uint32_t* cr = pairs_of_rows(1, (y + 1) / 2);
        // x counts pixels, two to a column pair.
        in_steps<1>(static_cast<std::size_t>(width), 2 * n,
                    {yuv + static_cast<std::size_t>(y) * width}, [&](std::size_t x, auto to) {
                        row_step(step_input(row + 4 * x, stride - 4 * x, 8 * n, padded), to[0],
                                 rows, cb + x / 2, cr + x / 2);
                    });
    };
    unsigned char* cb_plane = yuv + static_cast<std::size_t>(width) * height;
    unsigned char* cr_plane = cb_plane + half_width * static_cast<std::size_t>(height / 2);
    for (int y = 0; y < height / 2; ++y) {
        // Rows 2y - 3 to 2y + 4, pairs y - 1 to y + 2, the edge rows repeated beyond the
        // picture: the first pair and the last stand for those beyond them.
        for (const int last = std::min(2 * y + 4, height - 1); next_row <= last; ++next_row)
            convert_row(next_row);
        const std::uint32_t* cb_rows[slots];
        const std::uint32_t* cr_rows[slots];
        for (int j = 0; j < slots; ++j) {
            const int m = std::clamp(y - 1 + j, 0, height / 2);
            cb_rows[j] = pairs_of_rows(0, m);
            cr_rows[j] = pairs_of_rows(1, m);
        }
        const std::size_t at = static_cast<std::size_t>(y) * half_width;
        in_steps<2>(half_width, n, {cb_plane + at, cr_plane + at}, [&](std::size_t x, auto to) {
            filter_step(cb_rows, x, to[0]);
            filter_step(cr_rows, x, to[1]);
        });
    }
    for (; next_row < height; ++next_row) convert_row(next_row);
}

const char* target_name() { return hwy::TargetName(HWY_TARGET); }
}  // namespace HWY_NAMESPACE
}  // namespace yuv_frame
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace yuv_frame {
HWY_EXPORT(convert);
HWY_EXPORT(target_name);
}  // namespace yuv_frame

std::size_t yuv420_frame_bytes(int width, int height) {
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    return luma + luma / 2;
}

void bgra_to_yuv420(const unsigned char* bottom_up_bgra, int width, int height,
                    unsigned char* yuv) {
    HWY_DYNAMIC_DISPATCH(yuv_frame::convert)(bottom_up_bgra, width, height, yuv);
}

const char* yuv_frame_target() { return HWY_DYNAMIC_DISPATCH(yuv_frame::target_name)(); }
#endif
