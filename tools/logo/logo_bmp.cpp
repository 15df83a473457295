#include "logo_bmp.h"

#include "logo_art.h"
#include "logo_paint.h"

namespace {

constexpr int header_size = 14 + 40 + logo_colours * 4;
constexpr int row_bytes = (LogoMask::width + 3) / 4 * 4;  // rows pad to 4 bytes: 304
constexpr int image_size = row_bytes * LogoMask::height;
constexpr int pixels_per_metre = 2835;  // 72 dots per inch, what image tools write

void put16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(v & 0xff);
    out.push_back(v >> 8);
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back((v >> shift) & 0xff);
}

}  // namespace

std::vector<unsigned char> encode_logo_bmp(const std::vector<std::uint8_t>& pixels) {
    std::vector<unsigned char> out;
    out.reserve(header_size + image_size);
    out.push_back('B');
    out.push_back('M');
    put32(out, header_size + image_size);
    put32(out, 0);
    put32(out, header_size);

    put32(out, 40);
    put32(out, LogoMask::width);
    put32(out, LogoMask::height);  // positive: bottom row first
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);
    put32(out, image_size);
    put32(out, pixels_per_metre);
    put32(out, pixels_per_metre);
    put32(out, logo_colours);
    put32(out, logo_colours);
    for (const Rgb& c : logo_palette()) {
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        out.push_back(0);
    }

    for (int y = LogoMask::height - 1; y >= 0; --y) {
        const auto row = pixels.begin() + y * LogoMask::width;
        out.insert(out.end(), row, row + LogoMask::width);
        out.insert(out.end(), row_bytes - LogoMask::width, 0);
    }
    return out;
}
