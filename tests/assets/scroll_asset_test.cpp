// The scroll text: its length, its six parts and the gaps between them, its characters.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "asset_file.h"

namespace {

// Checks the committed scroll text as a string built once from the file's bytes, which must
// therefore be defined first. The tests fix its length, its layout and its character set.
const Bytes file = read_asset("scroll.txt");
const std::string text(file.begin(), file.end());

TEST(AssetScroll, IsOneLineOf882Bytes) {
    EXPECT_EQ(text.size(), 882u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

// Two spaces in a row end a part, and the whole run counts as its gap. The parts add up to 746 and
// the gaps to 136, together the 882 bytes.
TEST(AssetScroll, SixPartsWithSingleSpacesApartByRunsOf20And29Spaces) {
    std::vector<std::size_t> parts, gaps;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t gap = text.find("  ", at);
        const std::size_t end = gap == std::string::npos ? text.size() : gap;
        parts.push_back(end - at);
        at = text.find_first_not_of(' ', end);
        if (at == std::string::npos) at = text.size();
        if (gap != std::string::npos) gaps.push_back(at - end);
    }
    EXPECT_NE(text.front(), ' ');
    EXPECT_NE(text.back(), ' ');
    EXPECT_EQ(parts, (std::vector<std::size_t>{106, 72, 241, 270, 30, 27}));
    EXPECT_EQ(gaps, (std::vector<std::size_t>{20, 29, 29, 29, 29}));
}

TEST(AssetScroll, UsesExactlySmallLettersSomeDigitsSpaceAndSevenSigns) {
    const std::string expected = "abcdefghijklmnopqrstuvwxyz01234568 !,-./:_";
    // Comparing sets fails both on a foreign character and on an expected one that is never used.
    const std::set<char> used(text.begin(), text.end());
    EXPECT_EQ(used, std::set<char>(expected.begin(), expected.end()));
}

}  // namespace
