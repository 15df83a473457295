#include "font_bmp.h"

#include <cstdint>

namespace {

constexpr int header_size = 14 + 40 + 2 * 4;
constexpr int row_bytes = FontSheet::width / 8;  // 40, already a multiple of 4
constexpr int image_size = row_bytes * FontSheet::height;
constexpr int pixels_per_metre = 2835;  // 72 dots per inch, what image tools write

void put16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(v & 0xff);
    out.push_back(v >> 8);
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back((v >> shift) & 0xff);
}

}  // namespace

std::vector<unsigned char> encode_font_bmp(const FontSheet& sheet) {
    std::vector<unsigned char> out;
    out.reserve(header_size + image_size);
    out.push_back('B');
    out.push_back('M');
    put32(out, header_size + image_size);
    put32(out, 0);
    put32(out, header_size);

    put32(out, 40);
    put32(out, FontSheet::width);
    put32(out, FontSheet::height);  // positive: bottom row first
    put16(out, 1);
    put16(out, 1);
    put32(out, 0);
    put32(out, image_size);
    put32(out, pixels_per_metre);
    put32(out, pixels_per_metre);
    put32(out, 2);
    put32(out, 2);
    put32(out, 0x00000000);  // black
    put32(out, 0x00ffffff);  // white

    for (int y = FontSheet::height - 1; y >= 0; --y)
        for (int byte = 0; byte < row_bytes; ++byte) {
            unsigned char bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (sheet.at(byte * 8 + bit, y)) bits |= 0x80 >> bit;
            out.push_back(bits);
        }
    return out;
}
