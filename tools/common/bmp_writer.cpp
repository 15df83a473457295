/*
 * Builds the bytes that come before a BMP's pixels, appending the fields in file order. put16 and
 * put32 write the low byte first, so the result does not depend on the machine's own byte order.
 */
#include "bmp_writer.h"

namespace {

constexpr int file_header_size = 14;
constexpr int info_header_size = 40;
constexpr int pixels_per_metre = 2835;  // 72 dots per inch, what image tools write

void put16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(v & 0xff);
    out.push_back(v >> 8);
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back((v >> shift) & 0xff);
}

}  // namespace

// Rounds the row's bits up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) /
// 32 = 8 words, so 32 bytes.
int bmp_row_bytes(int width, int bits_per_pixel) { return (width * bits_per_pixel + 31) / 32 * 4; }

std::vector<unsigned char> bmp_headers(int width, int height, int bits_per_pixel,
                                       std::span<const std::uint32_t> palette) {
    const int colours = static_cast<int>(palette.size());
    // Also the offset at which the pixels start: 14 + 40 + 2 * 4 = 62 for two colours.
    const int header_size = file_header_size + info_header_size + colours * 4;
    const int image_size = bmp_row_bytes(width, bits_per_pixel) * height;

    std::vector<unsigned char> out;
    // Leaves room for the rows the caller appends.
    out.reserve(header_size + image_size);
    out.push_back('B');
    out.push_back('M');
    put32(out, header_size + image_size);
    put32(out, 0);
    put32(out, header_size);

    put32(out, info_header_size);
    put32(out, width);
    put32(out, height);  // positive: bottom row first
    // Colour planes, which BMP fixes at 1.
    put16(out, 1);
    put16(out, bits_per_pixel);
    put32(out, 0);
    put32(out, image_size);
    put32(out, pixels_per_metre);
    put32(out, pixels_per_metre);
    put32(out, colours);
    put32(out, colours);
    // Little-endian 0xRRGGBB is the blue, green, red, reserved order BMP stores.
    for (const std::uint32_t rgb : palette) put32(out, rgb);
    return out;
}
