// The music's level as the show plays it: the show's module player, then the output
// gain of 2.0, must never reach full scale.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/module_player.h"
#include "base/assets.h"
#include "music_facts.h"
#include "xm_writer.h"

using namespace music_facts;

namespace {

constexpr int kRate = 48000;
constexpr float kOutputGain = 2.0f;

struct Peaks {
    float left = 0.0f;
    float right = 0.0f;
};

Peaks play(const unsigned char* bytes, int size, double seconds) {
    ModulePlayer* player = load_module_player(bytes, size, kRate);
    EXPECT_NE(player, nullptr);
    Peaks peaks;
    if (!player) return peaks;
    for (long i = 0; i < static_cast<long>(seconds * kRate); ++i) {
        float frame[2];
        render_module_frame(player, frame);
        peaks.left = std::max(peaks.left, std::abs(frame[0]));
        peaks.right = std::max(peaks.right, std::abs(frame[1]));
    }
    // The show keeps its one player for good; a test gives back each it makes.
    xmp_free_context(player->context);
    std::free(player);
    return peaks;
}

// One held note of a full-scale square at full volume, panned hard left: the loudest
// one channel can be.
std::vector<std::uint8_t> calibration_module() {
    XmModule m;
    m.channels = 1;
    m.orders = {0};
    m.patterns.push_back(xm_empty_pattern(16, 1));
    m.patterns[0].cells[0] = {.note = xm_note(4, 0), .instrument = 1};
    XmInstrument square;
    square.sample.data.assign(32, 127);
    std::fill(square.sample.data.begin() + 16, square.sample.data.end(), -128);
    square.sample.loop = XmLoop::forward;
    square.sample.loop_length = 32;
    square.sample.volume = 64;
    square.sample.panning = 0;
    m.instruments.push_back(square);
    return write_xm(m);
}

// The scale the headroom check relies on: a full channel is a quarter of full scale.
TEST(MusicLevel, FullScaleChannelHardLeftGivesAQuarterOnTheLeftOnly) {
    const std::vector<std::uint8_t> module = calibration_module();
    const Peaks peaks = play(module.data(), static_cast<int>(module.size()), 0.5);
    EXPECT_NEAR(peaks.left, 0.25f, 0.25f / 64);
    EXPECT_EQ(peaks.right, 0.0f);
}

TEST(MusicLevel, WholeSongStaysBelowFullScaleAfterTheOutputGain) {
    const Peaks peaks = play(music_xm, music_xm_size, kSongSeconds);
    EXPECT_LE(peaks.left * kOutputGain, 0.95f);
    EXPECT_LE(peaks.right * kOutputGain, 0.95f);
    // A silent or near-silent render would pass the limit trivially.
    EXPECT_GE(std::max(peaks.left, peaks.right) * kOutputGain, 0.3f);
}

}  // namespace
