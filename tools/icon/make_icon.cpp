// make_icon LOGO SIZE OUTPUT: writes the menu icon, SIZE pixels square, as a PNG painted
// from the logo BMP.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "logo_icon.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_icon LOGO SIZE OUTPUT\n";
        return 2;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || size <= 0 || size > 4096 || size % icon_grid != 0) {
        std::cerr << "make_icon: the size must be a multiple of 64 up to 4096, not " << argv[2]
                  << '\n';
        return 2;
    }
    const std::string output = argv[3];
    // Written beside the output and renamed, so a failed run never leaves half an icon.
    const std::string partial = output + ".partial";
    try {
        const RgbaPicture icon = logo_icon(read_logo(argv[1]), int(size));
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
