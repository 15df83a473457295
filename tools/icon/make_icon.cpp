// make_icon LETTERS GRID SIZE OUTPUT: writes the menu icon, SIZE pixels square on a grid
// of GRID cells, as a PNG painted from LETTERS: the logo BMP, or a small letter's outline
// (letter_*.txt, in the logo's own outline format), which is painted as the logo is.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "logo_art.h"
#include "logo_icon.h"
#include "logo_paint.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#include <stb_image_write.h>

namespace {

RgbaPicture read_logo(const char* path) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load(path, &width, &height, &channels, 4);
    if (!data)
        throw std::runtime_error(std::string("cannot read it as a BMP: ") + stbi_failure_reason());
    RgbaPicture logo{width, height, {data, data + std::size_t(width) * height * 4}};
    stbi_image_free(data);
    return logo;
}

// The outline painted with the logo's colours and bevel, at the depth the grid's cells
// give it.
RgbaPicture paint_letters(const char* path, int grid) {
    std::ifstream in(path, std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), {}};
    if (!in) throw std::runtime_error("cannot read it");
    const std::vector<std::uint8_t> indices =
        paint_logo(parse_logo_art(source), icon_letter_depth(grid));
    const auto palette = logo_palette();
    RgbaPicture letters{LogoMask::width, LogoMask::height, {}};
    for (const std::uint8_t i : indices)
        letters.rgba.insert(letters.rgba.end(),
                            {palette[i].red, palette[i].green, palette[i].blue, 255});
    return letters;
}

RgbaPicture read_letters(const std::string& path, int grid) {
    return path.ends_with(".txt") ? paint_letters(path.c_str(), grid) : read_logo(path.c_str());
}

long number(const char* word) {
    char* end = nullptr;
    const long n = std::strtol(word, &end, 10);
    return *word == '\0' || *end != '\0' ? -1 : n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: make_icon LETTERS GRID SIZE OUTPUT\n";
        return 2;
    }
    const long grid = number(argv[2]), size = number(argv[3]);
    if (grid < 8 || grid > 256) {
        std::cerr << "make_icon: the grid must be 8 to 256 cells, not " << argv[2] << '\n';
        return 2;
    }
    if (size <= 0 || size > 4096) {
        std::cerr << "make_icon: the size must be 1 to 4096 pixels, not " << argv[3] << '\n';
        return 2;
    }
    const std::string output = argv[4];
    // Written beside the output and renamed, so a failed run never leaves half an icon.
    const std::string partial = output + ".partial";
    try {
        const RgbaPicture icon = logo_icon(read_letters(argv[1], int(grid)), int(grid), int(size));
        if (!stbi_write_png(partial.c_str(), icon.width, icon.height, 4, icon.rgba.data(),
                            icon.width * 4))
            throw std::runtime_error("cannot write " + partial);
        std::filesystem::rename(partial, output);
    } catch (const std::exception& e) {
        std::remove(partial.c_str());
        std::cerr << "make_icon: " << argv[1] << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
