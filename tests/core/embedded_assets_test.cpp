// The build's embedding: each array is its file, byte for byte, with one zero byte after.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/assets.h"

namespace {
struct Embedded {
    const char* file;
    const unsigned char* bytes;
    const int* size;
};

TEST(EmbeddedAssets, AreTheirFilesFollowedByAZeroByte) {
    const Embedded cases[] = {{"logo.bmp", logo_bmp, &logo_bmp_size},
                              {"font.bmp", font_bmp, &font_bmp_size},
                              {"music.xm", music_xm, &music_xm_size},
                              {"scroll.txt", scroll_message, &scroll_message_size}};
    for (const Embedded& e : cases) {
        std::ifstream in(std::string(ASSETS_DIR) + "/" + e.file, std::ios::binary);
        // The empty braces are the end-of-stream iterator, so the whole file is read. A file that
        // can't be opened gives an empty vector rather than an error.
        const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
        // An empty file would pass the comparison below without a byte being looked at.
        ASSERT_FALSE(file.empty()) << e.file;
        ASSERT_EQ(*e.size, static_cast<int>(file.size())) << e.file;
        // Three-argument equal reads file.size() bytes from the array unchecked, hence the fatal
        // size check before it.
        EXPECT_TRUE(std::equal(file.begin(), file.end(), e.bytes)) << e.file;
        EXPECT_EQ(e.bytes[*e.size], 0) << e.file;
    }
}
}  // namespace
