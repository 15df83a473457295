#include "capture/yuv_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// The conversion is written once, with Highway's portable vectors, and compiled for every
// instruction set Highway knows on the processor family (foreach_target.h includes this
// file again for each, from HWY_TARGET_INCLUDE): SSSE3, SSE4, AVX2 and AVX-512 on x86-64,
// NEON and SVE on AArch64, and one lane at a time where none of them is there. The best
// one the processor has is chosen on the first frame. All of them do the same integer
// arithmetic in 32-bit lanes, so that a frame gives the same bytes on every machine.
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
// The kernel is symmetric, so each tap is applied once to the sum of its two rows.
static_assert(row_weights[0] == row_weights[7] && row_weights[1] == row_weights[6] &&
              row_weights[2] == row_weights[5] && row_weights[3] == row_weights[4]);
}  // namespace
#endif

HWY_BEFORE_NAMESPACE();
namespace yuv_frame {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One step is as many pixels (or column pairs, or chroma samples) as a vector has 32-bit
// lanes; the narrower types are loaded and stored as that many lanes.
using I32 = hn::ScalableTag<std::int32_t>;
using U32 = hn::RebindToUnsigned<I32>;
using I16 = hn::Rebind<std::int16_t, I32>;
using U8 = hn::Rebind<std::uint8_t, I32>;
using Vec = hn::Vec<I32>;

// The channel `shift` bits up in BGRA pixels read as 32-bit lanes.
template <int shift>
HWY_INLINE Vec channel(hn::Vec<U32> pixels) {
    return hn::BitCast(I32(), hn::And(hn::ShiftRight<shift>(pixels), hn::Set(U32(), 0xff)));
}

HWY_INLINE Vec weighted(Vec r, Vec g, Vec b, std::int32_t r_weight, std::int32_t g_weight,
                        std::int32_t b_weight) {
    const I32 d;
    return hn::Add(hn::Add(hn::Mul(r, hn::Set(d, r_weight)), hn::Mul(g, hn::Set(d, g_weight))),
                   hn::Mul(b, hn::Set(d, b_weight)));
}

// Luma of one step of pixels.
HWY_INLINE void luma_step(const unsigned char* bgra, unsigned char* out) {
    const auto pixels = hn::LoadU(U32(), reinterpret_cast<const std::uint32_t*>(bgra));
    const Vec sum = hn::Add(
        weighted(channel<16>(pixels), channel<8>(pixels), channel<0>(pixels), y_r, y_g, y_b),
        hn::Set(I32(), luma_offset));
    hn::StoreU(hn::DemoteTo(U8(), hn::ShiftRight<15>(sum)), U8(), out);
}

// Pair chroma of one step of column pairs (twice as many pixels).
HWY_INLINE void pair_step(const unsigned char* bgra, std::int16_t* cb, std::int16_t* cr) {
    hn::Vec<U32> left, right;
    hn::LoadInterleaved2(U32(), reinterpret_cast<const std::uint32_t*>(bgra), left, right);
    const Vec r = hn::Add(channel<16>(left), channel<16>(right));
    const Vec g = hn::Add(channel<8>(left), channel<8>(right));
    const Vec b = hn::Add(channel<0>(left), channel<0>(right));
    hn::StoreU(hn::DemoteTo(I16(), hn::ShiftRight<pair_shift>(weighted(r, g, b, cb_r, cb_g, cb_b))),
               I16(), cb);
    hn::StoreU(hn::DemoteTo(I16(), hn::ShiftRight<pair_shift>(weighted(r, g, b, cr_r, cr_g, cr_b))),
               I16(), cr);
}

// One step of chroma samples from the pair chroma of their eight rows, from column x on.
HWY_INLINE void filter_step(const std::int16_t* const* rows, std::size_t x, unsigned char* out) {
    const I32 d;
    Vec sum = hn::Set(d, chroma_offset);
    for (int t = 0; t < taps / 2; ++t) {
        const Vec near = hn::PromoteTo(d, hn::LoadU(I16(), rows[t] + x));
        const Vec far = hn::PromoteTo(d, hn::LoadU(I16(), rows[taps - 1 - t] + x));
        sum = hn::Add(sum, hn::Mul(hn::Add(near, far), hn::Set(d, row_weights[t])));
    }
    // Saturated to 0-255, which the filter's overshoot at sharp edges can leave.
    hn::StoreU(hn::DemoteTo(U8(), hn::ShiftRight<final_shift>(sum)), U8(), out);
}

// step(x, to) for x = 0, n, 2n... below count, each writing n bytes of out from x on; the
// last, where fewer than n are left, writes into a copy of which they are taken.
template <class Step>
HWY_INLINE void in_steps(std::size_t count, std::size_t n, unsigned char* out, Step step) {
    std::size_t x = 0;
    for (; x + n <= count; x += n) step(x, out + x);
    if (x == count) return;
    HWY_ALIGN unsigned char last[HWY_MAX_BYTES];
    step(x, last);
    std::memcpy(out + x, last, count - x);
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
    // The pair chroma of the last eight rows, which is all that one chroma row's taps
    // reach: rows are turned into luma and pairs only as the chroma rows need them, so that
    // the pairs stay in the first-level cache rather than going through memory as a whole
    // frame of them would. Each row is a whole number of steps long, so that the last step
    // of a row writes and reads it in place. The writer thread's own, kept between frames.
    const std::size_t ring_width = (half_width + n - 1) / n * n;
    thread_local std::vector<std::int16_t> ring_cb, ring_cr;
    ring_cb.resize(ring_width * taps);
    ring_cr.resize(ring_cb.size());
    const auto ring_row = [&](std::vector<std::int16_t>& ring, int y) {
        return &ring[static_cast<std::size_t>(y % taps) * ring_width];
    };
    HWY_ALIGN unsigned char padded[2 * HWY_MAX_BYTES];  // a row's last pixels, for one step
    int next_row = 0;  // the next row, from the top, to turn into luma and pairs
    const auto convert_row = [&](int y) {
        const unsigned char* row =
            bottom_up_bgra + static_cast<std::size_t>(height - 1 - y) * stride;
        if (y + 2 < height)
            for (std::size_t at = 0; at < stride; at += 64)
                __builtin_prefetch(row - 2 * stride + at);
        in_steps(static_cast<std::size_t>(width), n, yuv + static_cast<std::size_t>(y) * width,
                 [&](std::size_t x, unsigned char* out) {
                     luma_step(step_input(row + 4 * x, stride - 4 * x, 4 * n, padded), out);
                 });
        std::int16_t* cb = ring_row(ring_cb, y);
        std::int16_t* cr = ring_row(ring_cr, y);
        for (std::size_t x = 0; x < half_width; x += n)
            pair_step(step_input(row + 8 * x, stride - 8 * x, 8 * n, padded), cb + x, cr + x);
    };
    unsigned char* cb_plane = yuv + static_cast<std::size_t>(width) * height;
    unsigned char* cr_plane = cb_plane + half_width * static_cast<std::size_t>(height / 2);
    for (int y = 0; y < height / 2; ++y) {
        // Rows 2y - 3 to 2y + 4, the edge row repeated beyond the picture: eight rows in a
        // row, so each has a ring slot of its own.
        for (const int last = std::min(2 * y + 4, height - 1); next_row <= last; ++next_row)
            convert_row(next_row);
        const std::int16_t* cb_rows[taps];
        const std::int16_t* cr_rows[taps];
        for (int t = 0; t < taps; ++t) {
            const int from = std::clamp(2 * y - 3 + t, 0, height - 1);
            cb_rows[t] = ring_row(ring_cb, from);
            cr_rows[t] = ring_row(ring_cr, from);
        }
        for (auto [rows, plane] : {std::pair{cb_rows, cb_plane}, std::pair{cr_rows, cr_plane}})
            in_steps(
                half_width, n, plane + static_cast<std::size_t>(y) * half_width,
                [rows = rows](std::size_t x, unsigned char* out) { filter_step(rows, x, out); });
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
