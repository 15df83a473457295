// The shipped module's header, read from the bytes the show embeds.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/assets.h"
#include "music_facts.h"

using namespace music_facts;

namespace {

std::uint32_t little_endian(int offset, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | music_xm[offset + i];
    return v;
}

struct HeaderField {
    const char* name;
    int offset;
    int bytes;
    std::uint32_t expected;
};

// The header-size field counts from its own offset (60): itself and the eight 2-byte
// fields after it, 20 bytes, and a 16-entry order table, so the first pattern starts at 96.
const HeaderField kFields[] = {
    {"end_of_text", 37, 1, 0x1A},
    {"version", 58, 2, 0x0104},
    {"header_size", 60, 4, 36},
    {"song_length", 64, 2, kOrders.size()},
    {"restart", 66, 2, kRestart},
    {"channels", 68, 2, kChannels},
    {"patterns", 70, 2, kPatterns},
    {"instruments", 72, 2, kInstruments},
    {"flags_linear_frequencies", 74, 2, 1},
    {"speed", 76, 2, kSpeed},
    {"bpm", 78, 2, kBpm},
    {"first_pattern_header_length", 96, 4, 9},
    {"first_pattern_rows", 101, 2, kRowsPerPattern},
};

class ModuleHeaderField : public testing::TestWithParam<HeaderField> {};

TEST_P(ModuleHeaderField, HoldsItsValue) {
    const HeaderField& f = GetParam();
    EXPECT_EQ(little_endian(f.offset, f.bytes), f.expected);
}

INSTANTIATE_TEST_SUITE_P(Music, ModuleHeaderField, testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleHeader, StartsWithTheSignature) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(music_xm), 17), "Extended Module: ");
}

// Both text fields are 20 bytes, padded with zero bytes.
TEST(ModuleHeader, NamesTheSongAndItsTracker) {
    const char* header = reinterpret_cast<const char*>(music_xm);
    EXPECT_EQ(std::string(header + 17, 20), std::string("tollmere") + std::string(12, '\0'));
    EXPECT_EQ(std::string(header + 38, 20),
              std::string("vantrel xm writer") + std::string(3, '\0'));
}

TEST(ModuleHeader, ListsTheOrders) {
    for (std::size_t i = 0; i < kOrders.size(); ++i) {
        EXPECT_EQ(music_xm[80 + i], kOrders[i]) << "order " << i;
    }
}

TEST(ModuleHeader, FitsTheSizeBudget) {
    EXPECT_LE(static_cast<std::size_t>(music_xm_size), kMaxBytes);
}

}  // namespace
