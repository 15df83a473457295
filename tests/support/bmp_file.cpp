/*
 * Converts between the little-endian bytes of a palettised BMP and a Picture whose rows run from
 * the top. Reading goes from the header fields to the palette, then unpacks each pixel's index and
 * looks up its colour. Writing collects the distinct colours first, because the file size and
 * pixel offset in the header depend on how many there are, and then appends header, palette and
 * rows in file order.
 */
#include "bmp_file.h"

#include <cstring>
#include <map>

namespace {
// The top byte is made unsigned before its shift: as a promoted int, 0x80 or more shifted by 24
// would not fit.
std::uint32_t u32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
}  // namespace

Picture read_bmp(const unsigned char* bytes, int length) {
    Picture pic;
    if (length < 54 || bytes[0] != 'B' || bytes[1] != 'M') return pic;
    const std::uint32_t offset = u32(bytes + 10);
    const int width = static_cast<int>(u32(bytes + 18));
    const int height = static_cast<int>(u32(bytes + 22));
    const int bits = u16(bytes + 28);
    if (u32(bytes + 30) != 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8)) return pic;
    // The info header starts at byte 14 with its own size, so a longer header moves the palette
    // along; the usual 40 puts it at 54.
    const unsigned char* palette = bytes + 14 + u32(bytes + 14);
    // Rows are padded to whole 32-bit words: 33 pixels of 1 bit need (33 + 31) / 32 = 2 words, 8
    // bytes.
    const int row_bytes = ((width * bits + 31) / 32) * 4;
    if (offset + static_cast<std::size_t>(row_bytes) * height > static_cast<std::size_t>(length))
        return pic;
    pic.width = width;
    pic.height = height;
    pic.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row =
            bytes + offset + static_cast<std::size_t>(height - 1 - y) * row_bytes;
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            // The leftmost pixel sits in the highest bits. With 4 bits and x = 1, bit is 4 and the
            // shift 8 - 4 - 4 = 0, which picks the low half of the byte.
            const int index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            const unsigned char* entry = palette + 4 * index;
            pic.pixels[static_cast<std::size_t>(y) * width + x] = {entry[2], entry[1], entry[0]};
        }
    }
    return pic;
}

std::vector<std::uint8_t> write_bmp8(const Picture& picture) {
    std::map<std::uint32_t, int> index_of;
    std::vector<Rgb> palette;
    for (const Rgb& c : picture.pixels) {
        const std::uint32_t key = c.r << 16 | c.g << 8 | c.b;
        // Only a colour not seen before is inserted, so its index equals its place in the palette.
        // Indices are written as single bytes, which limits a picture to 256 distinct colours.
        if (index_of.emplace(key, static_cast<int>(palette.size())).second) palette.push_back(c);
    }
    const int row_bytes = (picture.width + 3) / 4 * 4;
    const std::uint32_t offset = 54 + 4 * static_cast<std::uint32_t>(palette.size());
    const std::uint32_t image = static_cast<std::uint32_t>(row_bytes) * picture.height;
    std::vector<std::uint8_t> v{'B', 'M'};
    put32(v, offset + image);
    put32(v, 0);
    put32(v, offset);
    put32(v, 40);
    put32(v, static_cast<std::uint32_t>(picture.width));
    put32(v, static_cast<std::uint32_t>(picture.height));
    put16(v, 1);
    put16(v, 8);
    put32(v, 0);
    put32(v, image);
    put32(v, 2835);
    put32(v, 2835);
    put32(v, static_cast<std::uint32_t>(palette.size()));
    put32(v, static_cast<std::uint32_t>(palette.size()));
    for (const Rgb& c : palette) {
        v.push_back(static_cast<std::uint8_t>(c.b));
        v.push_back(static_cast<std::uint8_t>(c.g));
        v.push_back(static_cast<std::uint8_t>(c.r));
        v.push_back(0);
    }
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.at(x, y);
            v.push_back(static_cast<std::uint8_t>(index_of[c.r << 16 | c.g << 8 | c.b]));
        }
        for (int p = picture.width; p < row_bytes; ++p) v.push_back(0);
    }
    return v;
}
