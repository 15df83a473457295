#include "capture/yuv_frame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
// BT.709's weights scaled to limited range (219 levels of luma, 224 of chroma), in 1/65536.
// Rounded so that each chroma row sums to 0: grey stays exactly neutral.
constexpr std::int32_t y_r = 11966, y_g = 40254, y_b = 4064;
constexpr std::int32_t cb_r = -6596, cb_g = -22188, cb_b = 28784;
constexpr std::int32_t cr_r = 28784, cr_g = -26145, cr_b = -2639;
constexpr std::int32_t luma_offset = (16 << 16) + (1 << 15);

// Chroma halves the rows with a bicubic kernel (a = -0.6) stretched to two rows, eight taps
// in 1/256 centred between each pair, and the columns with the mean of each pair. Against
// the mean of a 2 x 2 block it keeps the glyphs' coloured edges from smearing into the
// rows above and below (what ffmpeg's scaler does too, and measurably closer to the picture).
constexpr int taps = 8;
constexpr std::int32_t row_weights[taps] = {-4, -11, 31, 112, 112, 31, -11, -4};
// A pair's chroma is kept to 1/512 of a level (>> 8 of its 1/65536 and two pixels): eight
// taps of it fit 32 bits, and the weights take 8 bits more.
constexpr int pair_shift = 8;
constexpr int final_shift = 16 + 1 - pair_shift + 8;
constexpr std::int32_t chroma_offset = (128 << final_shift) + (1 << (final_shift - 1));

unsigned char clamp_level(std::int32_t v) {
    return static_cast<unsigned char>(std::clamp<std::int32_t>(v, 0, 255));
}
}  // namespace

std::size_t yuv420_frame_bytes(int width, int height) {
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    return luma + luma / 2;
}

void bgra_to_yuv420(const unsigned char* bottom_up_bgra, int width, int height,
                    unsigned char* yuv) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const int half_width = width / 2;
    // Each row's pair chroma, top row first; the writer thread's own, kept between frames.
    thread_local std::vector<std::int32_t> pair_cb, pair_cr;
    pair_cb.resize(static_cast<std::size_t>(half_width) * height);
    pair_cr.resize(pair_cb.size());
    unsigned char* luma = yuv;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bottom_up_bgra + static_cast<std::size_t>(height - 1 - y) * stride;
        unsigned char* out = luma + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + 4 * x;
            out[x] = static_cast<unsigned char>(
                (y_r * p[2] + y_g * p[1] + y_b * p[0] + luma_offset) >> 16);
        }
        std::int32_t* cb = &pair_cb[static_cast<std::size_t>(y) * half_width];
        std::int32_t* cr = &pair_cr[static_cast<std::size_t>(y) * half_width];
        for (int x = 0; x < half_width; ++x) {
            const unsigned char* p = row + 8 * x;
            const std::int32_t r = p[2] + p[6], g = p[1] + p[5], b = p[0] + p[4];
            cb[x] = (cb_r * r + cb_g * g + cb_b * b) >> pair_shift;
            cr[x] = (cr_r * r + cr_g * g + cr_b * b) >> pair_shift;
        }
    }
    unsigned char* cb_plane = yuv + static_cast<std::size_t>(width) * height;
    unsigned char* cr_plane = cb_plane + static_cast<std::size_t>(half_width) * (height / 2);
    for (int y = 0; y < height / 2; ++y) {
        const std::int32_t* cb_rows[taps];
        const std::int32_t* cr_rows[taps];
        for (int t = 0; t < taps; ++t) {
            // Rows 2y - 3 to 2y + 4, the edge row repeated beyond the picture.
            const int from = std::clamp(2 * y - 3 + t, 0, height - 1);
            cb_rows[t] = &pair_cb[static_cast<std::size_t>(from) * half_width];
            cr_rows[t] = &pair_cr[static_cast<std::size_t>(from) * half_width];
        }
        unsigned char* cb = cb_plane + static_cast<std::size_t>(y) * half_width;
        unsigned char* cr = cr_plane + static_cast<std::size_t>(y) * half_width;
        // Written out, so that the compiler does eight columns at a time.
        const auto filter = [&](const std::int32_t* const* rows, unsigned char* out) {
            const std::int32_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];
            const std::int32_t *r4 = rows[4], *r5 = rows[5], *r6 = rows[6], *r7 = rows[7];
            for (int x = 0; x < half_width; ++x) {
                const std::int32_t sum = chroma_offset + row_weights[0] * (r0[x] + r7[x]) +
                                         row_weights[1] * (r1[x] + r6[x]) +
                                         row_weights[2] * (r2[x] + r5[x]) +
                                         row_weights[3] * (r3[x] + r4[x]);
                out[x] = clamp_level(sum >> final_shift);
            }
        };
        filter(cb_rows, cb);
        filter(cr_rows, cr);
    }
}
