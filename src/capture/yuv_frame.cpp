#include "capture/yuv_frame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The vector code below and the plain loops after it do the same integer arithmetic, so
// that a frame gives the same bytes on every machine; the vectors only do it 8, 16 or 32 at
// a time, which the compiler does not find by itself in the interleaved BGRA. Each row step
// starts at the column where the wider one before it stopped.

namespace {
// BT.709's weights scaled to limited range (219 levels of luma, 224 of chroma), in 1/32768.
// Rounded so that the luma weights sum to 219/255 and each chroma row to 0: grey stays
// exactly neutral.
constexpr std::int16_t y_r = 5983, y_g = 20127, y_b = 2032;
constexpr std::int16_t cb_r = -3298, cb_g = -11094, cb_b = 14392;
constexpr std::int16_t cr_r = 14392, cr_g = -13073, cr_b = -1319;
constexpr std::int32_t luma_offset = (16 << 15) + (1 << 14);

// Chroma halves the rows with a bicubic kernel (a = -0.6) stretched to two rows, eight taps
// in 1/256 centred between each pair, and the columns with the mean of each pair, as
// ffmpeg's scaler does: against the mean of a 2 x 2 block it keeps the glyphs' coloured
// edges from smearing into the rows above and below, measurably closer to the picture.
constexpr int taps = 8;
constexpr std::int16_t row_weights[taps] = {-4, -11, 31, 112, 112, 31, -11, -4};
// A pair's chroma is kept in 16 bits, at 1/256 of a level (its 1/32768 for the sum of two
// pixels, shifted by 8); the weights add 8 bits more.
constexpr int pair_shift = 8;
constexpr int final_shift = 15 + 1 - pair_shift + 8;
constexpr std::int32_t chroma_offset = (128 << final_shift) + (1 << (final_shift - 1));

unsigned char clamp_level(std::int32_t v) {
    return static_cast<unsigned char>(std::clamp<std::int32_t>(v, 0, 255));
}

std::int16_t pair_value(std::int16_t r_weight, std::int16_t g_weight, std::int16_t b_weight,
                        const unsigned char* p) {
    const std::int32_t r = p[2] + p[6], g = p[1] + p[5], b = p[0] + p[4];
    return static_cast<std::int16_t>((r_weight * r + g_weight * g + b_weight * b) >> pair_shift);
}

#if defined(__SSE2__)
// Sums each pair of neighbouring 32-bit lanes of a and of b: a0+a1, a2+a3, b0+b1, b2+b3.
__m128i pair_sums(__m128i a, __m128i b) {
    const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(even, odd);
}

// Luma of 4 BGRA pixels, as 32-bit lanes.
__m128i luma4(__m128i pixels, __m128i weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), weights);
    return _mm_srai_epi32(_mm_add_epi32(pair_sums(lo, hi), _mm_set1_epi32(luma_offset)), 15);
}

// Returns the column it stopped at, from x on in steps of 16.
int luma_row(const unsigned char* row, int x, int width, unsigned char* out) {
    const __m128i weights = _mm_setr_epi16(y_b, y_g, y_r, 0, y_b, y_g, y_r, 0);
    for (; x + 16 <= width; x += 16) {
        const unsigned char* p = row + 4 * x;
        const __m128i a = luma4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), weights);
        const __m128i b = luma4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), weights);
        const __m128i c = luma4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), weights);
        const __m128i d = luma4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), weights);
        const __m128i words = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), words);
    }
    return x;
}

// Pair chroma of 8 pixels (4 pairs) for two sets of weights, as 16-bit lanes 0-3 of each.
void pairs4(const unsigned char* p, __m128i cb_weights, __m128i cr_weights, __m128i* cb,
            __m128i* cr) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    // Each pixel's channels as 16 bits, then each pair's sum.
    const __m128i a = _mm_unpacklo_epi8(v0, zero), b = _mm_unpackhi_epi8(v0, zero);
    const __m128i c = _mm_unpacklo_epi8(v1, zero), d = _mm_unpackhi_epi8(v1, zero);
    const __m128i ab = _mm_unpacklo_epi64(_mm_add_epi16(a, _mm_srli_si128(a, 8)),
                                          _mm_add_epi16(b, _mm_srli_si128(b, 8)));
    const __m128i cd = _mm_unpacklo_epi64(_mm_add_epi16(c, _mm_srli_si128(c, 8)),
                                          _mm_add_epi16(d, _mm_srli_si128(d, 8)));
    *cb = _mm_srai_epi32(pair_sums(_mm_madd_epi16(ab, cb_weights), _mm_madd_epi16(cd, cb_weights)),
                         pair_shift);
    *cr = _mm_srai_epi32(pair_sums(_mm_madd_epi16(ab, cr_weights), _mm_madd_epi16(cd, cr_weights)),
                         pair_shift);
}

int pair_row(const unsigned char* row, int x, int half_width, std::int16_t* cb,
             std::int16_t* cr) {
    const __m128i cb_weights = _mm_setr_epi16(cb_b, cb_g, cb_r, 0, cb_b, cb_g, cb_r, 0);
    const __m128i cr_weights = _mm_setr_epi16(cr_b, cr_g, cr_r, 0, cr_b, cr_g, cr_r, 0);
    for (; x + 8 <= half_width; x += 8) {
        __m128i cb0, cr0, cb1, cr1;
        pairs4(row + 8 * x, cb_weights, cr_weights, &cb0, &cr0);
        pairs4(row + 8 * x + 32, cb_weights, cr_weights, &cb1, &cr1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x), _mm_packs_epi32(cb0, cb1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x), _mm_packs_epi32(cr0, cr1));
    }
    return x;
}

// Tap pair (t, 7 - t) of 8 columns, interleaved and weighted: two 32-bit halves.
void tap_pair(const std::int16_t* near, const std::int16_t* far, int x, std::int16_t weight,
              __m128i* lo, __m128i* hi) {
    const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near + x));
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(far + x));
    const __m128i w = _mm_set1_epi16(weight);
    *lo = _mm_add_epi32(*lo, _mm_madd_epi16(_mm_unpacklo_epi16(n, f), w));
    *hi = _mm_add_epi32(*hi, _mm_madd_epi16(_mm_unpackhi_epi16(n, f), w));
}

int filter_row(const std::int16_t* const* rows, int x, int half_width, unsigned char* out) {
    for (; x + 8 <= half_width; x += 8) {
        __m128i lo = _mm_set1_epi32(chroma_offset), hi = lo;
        for (int t = 0; t < taps / 2; ++t)
            tap_pair(rows[t], rows[taps - 1 - t], x, row_weights[t], &lo, &hi);
        const __m128i words =
            _mm_packs_epi32(_mm_srai_epi32(lo, final_shift), _mm_srai_epi32(hi, final_shift));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
    }
    return x;
}

// The same steps on 256-bit vectors where the processor has AVX2, chosen as the program
// runs. AVX2's unpacks, shuffles and packs work on each 128-bit half alone, so the halves
// come out interleaved and one permute puts them in order.
#define DEMO_AVX2 __attribute__((target("avx2")))

DEMO_AVX2 __m256i pair_sums8(__m256i a, __m256i b) {
    const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
    const __m256i even = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i odd = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm256_add_epi32(even, odd);
}

// Luma of 8 BGRA pixels: pixels 0-3 in lanes 0-3, 4-7 in lanes 4-7.
DEMO_AVX2 __m256i luma8(__m256i pixels, __m256i weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi8(pixels, zero), weights);
    const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi8(pixels, zero), weights);
    return _mm256_srai_epi32(_mm256_add_epi32(pair_sums8(lo, hi), _mm256_set1_epi32(luma_offset)),
                             15);
}

DEMO_AVX2 int luma_row_avx2(const unsigned char* row, int width, unsigned char* out) {
    const __m256i weights = _mm256_setr_epi16(y_b, y_g, y_r, 0, y_b, y_g, y_r, 0, y_b, y_g, y_r,
                                              0, y_b, y_g, y_r, 0);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i* p = reinterpret_cast<const __m256i*>(row + 4 * x);
        const __m256i a = luma8(_mm256_loadu_si256(p), weights);
        const __m256i b = luma8(_mm256_loadu_si256(p + 1), weights);
        const __m256i c = luma8(_mm256_loadu_si256(p + 2), weights);
        const __m256i d = luma8(_mm256_loadu_si256(p + 3), weights);
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_permutevar8x32_epi32(bytes, order));
    }
    return x;
}

// Pair chroma of 16 pixels (8 pairs), pairs 0-3 in the low half's lanes, 4-7 in the high.
DEMO_AVX2 void pairs8(const unsigned char* p, __m256i cb_weights, __m256i cr_weights,
                      __m256i* cb, __m256i* cr) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    // Each 128-bit half takes 8 neighbouring pixels, as pairs4 does: the low half pixels
    // 0-7, the high half 8-15.
    const __m256i first = _mm256_permute2x128_si256(v0, v1, 0x20);   // pixels 0-3, 8-11
    const __m256i second = _mm256_permute2x128_si256(v0, v1, 0x31);  // pixels 4-7, 12-15
    const __m256i a = _mm256_unpacklo_epi8(first, zero), b = _mm256_unpackhi_epi8(first, zero);
    const __m256i c = _mm256_unpacklo_epi8(second, zero), d = _mm256_unpackhi_epi8(second, zero);
    const __m256i ab = _mm256_unpacklo_epi64(_mm256_add_epi16(a, _mm256_srli_si256(a, 8)),
                                             _mm256_add_epi16(b, _mm256_srli_si256(b, 8)));
    const __m256i cd = _mm256_unpacklo_epi64(_mm256_add_epi16(c, _mm256_srli_si256(c, 8)),
                                             _mm256_add_epi16(d, _mm256_srli_si256(d, 8)));
    *cb = _mm256_srai_epi32(
        pair_sums8(_mm256_madd_epi16(ab, cb_weights), _mm256_madd_epi16(cd, cb_weights)),
        pair_shift);
    *cr = _mm256_srai_epi32(
        pair_sums8(_mm256_madd_epi16(ab, cr_weights), _mm256_madd_epi16(cd, cr_weights)),
        pair_shift);
}

DEMO_AVX2 int pair_row_avx2(const unsigned char* row, int half_width, std::int16_t* cb,
                            std::int16_t* cr) {
    const __m256i cb_weights = _mm256_setr_epi16(cb_b, cb_g, cb_r, 0, cb_b, cb_g, cb_r, 0, cb_b,
                                                 cb_g, cb_r, 0, cb_b, cb_g, cb_r, 0);
    const __m256i cr_weights = _mm256_setr_epi16(cr_b, cr_g, cr_r, 0, cr_b, cr_g, cr_r, 0, cr_b,
                                                 cr_g, cr_r, 0, cr_b, cr_g, cr_r, 0);
    int x = 0;
    for (; x + 16 <= half_width; x += 16) {
        __m256i cb0, cr0, cb1, cr1;
        pairs8(row + 8 * x, cb_weights, cr_weights, &cb0, &cr0);
        pairs8(row + 8 * x + 64, cb_weights, cr_weights, &cb1, &cr1);
        // packs interleaves the halves: pairs 0-3, 8-11 | 4-7, 12-15; permute4x64 sorts them.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cb + x),
                            _mm256_permute4x64_epi64(_mm256_packs_epi32(cb0, cb1), 0xd8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cr + x),
                            _mm256_permute4x64_epi64(_mm256_packs_epi32(cr0, cr1), 0xd8));
    }
    return x;
}

DEMO_AVX2 int filter_row_avx2(const std::int16_t* const* rows, int half_width,
                              unsigned char* out) {
    int x = 0;
    for (; x + 16 <= half_width; x += 16) {
        __m256i lo = _mm256_set1_epi32(chroma_offset), hi = lo;
        for (int t = 0; t < taps / 2; ++t) {
            const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + x));
            const __m256i f =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[taps - 1 - t] + x));
            const __m256i w = _mm256_set1_epi16(row_weights[t]);
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(n, f), w));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(n, f), w));
        }
        // unpacklo/hi split each half, and packs joins them back in the same order.
        const __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(lo, final_shift),
                                                 _mm256_srai_epi32(hi, final_shift));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0xd8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}
#endif

#if defined(__SSE2__) && defined(__x86_64__)
bool has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
bool has_avx2() { return false; }
int luma_row_avx2(const unsigned char*, int, unsigned char*) { return 0; }
int pair_row_avx2(const unsigned char*, int, std::int16_t*, std::int16_t*) { return 0; }
int filter_row_avx2(const std::int16_t* const*, int, unsigned char*) { return 0; }
#endif

#if !defined(__SSE2__)
int luma_row(const unsigned char*, int x, int, unsigned char*) { return x; }
int pair_row(const unsigned char*, int x, int, std::int16_t*, std::int16_t*) { return x; }
int filter_row(const std::int16_t* const*, int x, int, unsigned char*) { return x; }
#endif
}  // namespace

std::size_t yuv420_frame_bytes(int width, int height) {
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    return luma + luma / 2;
}

void bgra_to_yuv420(const unsigned char* bottom_up_bgra, int width, int height,
                    unsigned char* yuv) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const int half_width = width / 2;
    const bool avx2 = has_avx2();
    // The pair chroma of the last eight rows, which is all that one chroma row's taps
    // reach: rows are turned into luma and pairs only as the chroma rows need them, so that
    // the pairs stay in the first-level cache rather than going through memory as a whole
    // frame of them would. The writer thread's own, kept between frames.
    thread_local std::vector<std::int16_t> ring_cb, ring_cr;
    ring_cb.resize(static_cast<std::size_t>(half_width) * taps);
    ring_cr.resize(ring_cb.size());
    const auto ring_row = [&](std::vector<std::int16_t>& ring, int y) {
        return &ring[static_cast<std::size_t>(y % taps) * half_width];
    };
    int next_row = 0;  // the next row, from the top, to turn into luma and pairs
    const auto convert_row = [&](int y) {
        const unsigned char* row =
            bottom_up_bgra + static_cast<std::size_t>(height - 1 - y) * stride;
        unsigned char* out = yuv + static_cast<std::size_t>(y) * width;
        if (y + 2 < height)
            for (std::size_t at = 0; at < stride; at += 64)
                __builtin_prefetch(row - 2 * stride + at);
        int x = luma_row(row, avx2 ? luma_row_avx2(row, width, out) : 0, width, out);
        for (; x < width; ++x) {
            const unsigned char* p = row + 4 * x;
            out[x] = static_cast<unsigned char>(
                (y_r * p[2] + y_g * p[1] + y_b * p[0] + luma_offset) >> 15);
        }
        std::int16_t* cb = ring_row(ring_cb, y);
        std::int16_t* cr = ring_row(ring_cr, y);
        x = pair_row(row, avx2 ? pair_row_avx2(row, half_width, cb, cr) : 0, half_width, cb, cr);
        for (; x < half_width; ++x) {
            cb[x] = pair_value(cb_r, cb_g, cb_b, row + 8 * x);
            cr[x] = pair_value(cr_r, cr_g, cr_b, row + 8 * x);
        }
    };
    unsigned char* cb_plane = yuv + static_cast<std::size_t>(width) * height;
    unsigned char* cr_plane = cb_plane + static_cast<std::size_t>(half_width) * (height / 2);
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
        for (auto [rows, plane] : {std::pair{cb_rows, cb_plane}, std::pair{cr_rows, cr_plane}}) {
            unsigned char* out = plane + static_cast<std::size_t>(y) * half_width;
            int x = filter_row(rows, avx2 ? filter_row_avx2(rows, half_width, out) : 0,
                               half_width, out);
            for (; x < half_width; ++x) {
                std::int32_t sum = chroma_offset;
                for (int t = 0; t < taps; ++t) sum += row_weights[t] * rows[t][x];
                out[x] = clamp_level(sum >> final_shift);
            }
        }
    }
    for (; next_row < height; ++next_row) convert_row(next_row);
}
