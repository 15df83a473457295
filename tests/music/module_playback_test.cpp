// libxmp reads the shipped module as it is meant to be and plays it in a loop.

#include <gtest/gtest.h>
#include <xmp.h>

#include "base/assets.h"
#include "music_facts.h"

using namespace music_facts;

namespace {

constexpr int kRate = 48000;

class LoadedModule : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(context_, nullptr);
        ASSERT_EQ(xmp_load_module_from_memory(context_, music_xm, music_xm_size), 0);
        xmp_get_module_info(context_, &info_);
    }
    void TearDown() override { xmp_free_context(context_); }

    xmp_context context_ = xmp_create_context();
    xmp_module_info info_{};
};

TEST_F(LoadedModule, HasTheStructure) {
    const xmp_module& m = *info_.mod;
    EXPECT_EQ(m.chn, kChannels);
    // libxmp appends one empty pattern of its own to every XM module.
    EXPECT_EQ(m.pat, kPatterns + 1);
    EXPECT_EQ(m.ins, kInstruments);
    EXPECT_EQ(m.spd, kSpeed);
    EXPECT_EQ(m.bpm, kBpm);
    EXPECT_EQ(m.rst, kRestart);
    ASSERT_EQ(m.len, static_cast<int>(kOrders.size()));
    for (int i = 0; i < m.len; ++i) EXPECT_EQ(m.xxo[i], kOrders[i]) << "order " << i;
    for (int p = 0; p < kPatterns; ++p)
        EXPECT_EQ(m.xxp[p]->rows, kRowsPerPattern) << "pattern " << p;
}

TEST_F(LoadedModule, LastsItsOrdersRowsAndTempo) {
    ASSERT_EQ(xmp_start_player(context_, kRate, 0), 0);
    xmp_frame_info frame{};
    xmp_get_frame_info(context_, &frame);
    EXPECT_NEAR(frame.total_time / 1000.0, kSongSeconds, 0.005);
    xmp_end_player(context_);
}

// Rendered past its end, the song goes on from the restart position after exactly one
// pass, and it has then filled the song's length with frames.
TEST_F(LoadedModule, ContinuesAtTheRestartPositionAfterTheLastOrder) {
    ASSERT_EQ(xmp_start_player(context_, kRate, 0), 0);
    xmp_frame_info frame{};
    long frames = 0;
    int last_position = 0;
    // A second past the song's length is ample; a song that never wraps fails below.
    const long limit = static_cast<long>((kSongSeconds + 1.0) * kRate);
    while (frames < limit) {
        ASSERT_EQ(xmp_play_frame(context_), 0);
        xmp_get_frame_info(context_, &frame);
        if (frame.loop_count > 0) break;
        last_position = frame.pos;
        frames += frame.buffer_size / 4;
    }
    ASSERT_EQ(frame.loop_count, 1);
    EXPECT_EQ(last_position, static_cast<int>(kOrders.size()) - 1);
    EXPECT_EQ(frame.pos, kRestart);
    EXPECT_EQ(frame.row, 0);
    EXPECT_NEAR(static_cast<double>(frames) / kRate, kSongSeconds, 0.01);

    // And it keeps playing: the second pass moves on to the next order.
    while (frame.pos == kRestart) {
        ASSERT_EQ(xmp_play_frame(context_), 0);
        xmp_get_frame_info(context_, &frame);
    }
    EXPECT_EQ(frame.pos, kRestart + 1);
    xmp_end_player(context_);
}

}  // namespace
