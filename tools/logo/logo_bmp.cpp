/*
 * Wraps painted palette indices as BMP bytes: headers and palette first, then the rows in reverse
 * order, each padded with zeros.
 */
#include "logo_bmp.h"

#include <array>

#include "bmp_writer.h"
#include "logo_art.h"
#include "logo_paint.h"

std::vector<unsigned char> encode_logo_bmp(const std::vector<std::uint8_t>& pixels) {
    std::array<std::uint32_t, logo_colours> palette;
    const std::array<Rgb, logo_colours> colours = logo_palette();
    // Packs a colour as 0x00RRGGBB: {0x8c, 0x5c, 0x00} becomes 0x008C5C00.
    for (int i = 0; i < logo_colours; ++i)
        palette[i] = std::uint32_t(colours[i].red) << 16 | colours[i].green << 8 | colours[i].blue;

    std::vector<unsigned char> out = bmp_headers(LogoMask::width, LogoMask::height, 8, palette);
    const int row_bytes = bmp_row_bytes(LogoMask::width, 8);  // 304: padded from 302
    for (int y = LogoMask::height - 1; y >= 0; --y) {
        // Row 63 starts at 63 * 302 = 19026, so `pixels` must hold all 19328 indices.
        const auto row = pixels.begin() + y * LogoMask::width;
        out.insert(out.end(), row, row + LogoMask::width);
        out.insert(out.end(), row_bytes - LogoMask::width, 0);
    }
    return out;
}
