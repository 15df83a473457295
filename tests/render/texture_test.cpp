// Textures from BMP bytes, read back from OpenGL and compared with our own decoding.
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "bmp_file.h"
#include "base/assets.h"
#include "gl_window.h"
#include "heap_in_use.h"
#include "render/texture.h"

namespace {
// Texel rows as OpenGL holds them: first row at t = 0.
std::vector<std::uint8_t> texels_of(const Texture* texture) {
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(texture->width) * texture->height *
                                     3);
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

Rgb texel(const std::vector<std::uint8_t>& texels, int width, int s, int t_row) {
    const std::size_t i = (static_cast<std::size_t>(t_row) * width + s) * 3;
    return {texels[i], texels[i + 1], texels[i + 2]};
}

// Every texel against the picture: the top picture row must be the last texture row,
// and a row width that is no multiple of 4 must not shear the picture.
void expect_same_picture(const Texture* texture, const Picture& picture) {
    ASSERT_EQ(texture->width, picture.width);
    ASSERT_EQ(texture->height, picture.height);
    const auto texels = texels_of(texture);
    int mismatches = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (!near(texel(texels, picture.width, x, picture.height - 1 - y), picture.at(x, y), 0))
                ++mismatches;
    EXPECT_EQ(mismatches, 0);
}

struct Embedded {
    const char* name;
    const unsigned char* bytes;
    const int* size;
    int width, height;
};

class EmbeddedPictures : public testing::TestWithParam<Embedded> {};

TEST_P(EmbeddedPictures, DecodeToTheirBitmaps) {
    const Embedded& e = GetParam();
    open_test_window();
    Texture* texture = load_bitmap_texture(e.bytes, *e.size);
    ASSERT_NE(texture, nullptr) << e.name;
    EXPECT_EQ(texture->width, e.width);
    EXPECT_EQ(texture->height, e.height);
    EXPECT_EQ(texture->channels, 3);
    EXPECT_NE(texture->gl_name, 0u);
    expect_same_picture(texture, read_bmp(e.bytes, *e.size));
}

INSTANTIATE_TEST_SUITE_P(Show, EmbeddedPictures,
                         testing::Values(Embedded{"logo", logo_bmp, &logo_bmp_size, 302, 64},
                                         Embedded{"font", font_bmp, &font_bmp_size, 320, 64}));

// Five pixels wide, so RGB rows are 15 bytes; each corner its own colour, so a flipped
// picture, a mirrored one or swapped red and blue all fail.
Picture corner_fixture() {
    Picture p;
    p.width = 5;
    p.height = 3;
    p.pixels.assign(15, Rgb{0, 0, 0});
    p.pixels[0] = {255, 0, 0};     // top-left red
    p.pixels[4] = {0, 0, 255};     // top-right blue
    p.pixels[10] = {0, 255, 0};    // bottom-left green
    p.pixels[14] = {255, 255, 0};  // bottom-right yellow
    p.pixels[7] = {10, 20, 30};    // middle
    return p;
}

TEST(Textures, TopLeftPixelSitsAtSZeroTOne) {
    open_test_window();
    const Picture picture = corner_fixture();
    const auto bmp = write_bmp8(picture);
    Texture* texture = load_bitmap_texture(bmp.data(), static_cast<int>(bmp.size()));
    ASSERT_NE(texture, nullptr);
    const auto texels = texels_of(texture);
    EXPECT_TRUE(near(texel(texels, 5, 0, 2), Rgb{255, 0, 0}, 0));  // s = 0, t = 1
    EXPECT_TRUE(near(texel(texels, 5, 0, 0), Rgb{0, 255, 0}, 0));  // s = 0, t = 0
    expect_same_picture(texture, picture);
    GLint filter;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &filter);
    EXPECT_EQ(filter, GL_CLAMP);
}

TEST(Textures, TwoLoadsGiveTwoNames) {
    open_test_window();
    Texture* a = load_bitmap_texture(logo_bmp, logo_bmp_size);
    Texture* b = load_bitmap_texture(logo_bmp, logo_bmp_size);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a->gl_name, b->gl_name);
}

TEST(Textures, BytesThatAreNoBitmapGiveNoneAndLeakNothing) {
    open_test_window();
    std::vector<unsigned char> damaged(logo_bmp, logo_bmp + logo_bmp_size);
    damaged[0] = 'X';
    // Warm up anything the first call allocates for good, then compare heap use.
    load_bitmap_texture(damaged.data(), static_cast<int>(damaged.size()));
    const std::size_t before = heap_in_use();
    EXPECT_EQ(load_bitmap_texture(damaged.data(), static_cast<int>(damaged.size())), nullptr);
    EXPECT_EQ(heap_in_use(), before);
}

TEST(Textures, WithoutAContextNoTextureIsHandedOut) {
    open_test_window();
    GLFWwindow* current = glfwGetCurrentContext();
    glfwMakeContextCurrent(nullptr);
    load_bitmap_texture(logo_bmp, logo_bmp_size);  // first calls into GL may allocate for good
    const std::size_t before = heap_in_use();
    EXPECT_EQ(load_bitmap_texture(logo_bmp, logo_bmp_size), nullptr);
    EXPECT_EQ(heap_in_use(), before);
    glfwMakeContextCurrent(current);
}
}  // namespace
