/*
 * Packs a FontSheet into 1-bit rows behind the BMP headers, walking the sheet from its last row up
 * to match the file's order.
 */
#include "font_bmp.h"

#include <array>
#include <cstdint>

#include "bmp_writer.h"

namespace {

constexpr std::array<std::uint32_t, 2> palette{0x000000, 0xffffff};

}  // namespace

std::vector<unsigned char> encode_font_bmp(const FontSheet& sheet) {
    std::vector<unsigned char> out = bmp_headers(FontSheet::width, FontSheet::height, 1, palette);
    const int row_bytes = bmp_row_bytes(FontSheet::width, 1);  // 40: no padding
    for (int y = FontSheet::height - 1; y >= 0; --y)
        for (int byte = 0; byte < row_bytes; ++byte) {
            // The leftmost pixel is the highest bit: pixels 0 and 3 lit give 0x80 | 0x10 = 0x90.
            unsigned char bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (sheet.at(byte * 8 + bit, y)) bits |= 0x80 >> bit;
            out.push_back(bits);
        }
    return out;
}
