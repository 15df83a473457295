// The replayer glue on its own: output level, panning, endless repetition, refused modules.

#include <gtest/gtest.h>

#include <xmp.h>

#include <algorithm>

#include "audio/stream.h"
#include "audio/module_player.h"
#include "test_modules.h"

namespace {

// 16-bit mixing: one step of libxmp's output.
constexpr float kStep = 1.0f / 32768.0f;
// Past the note's start, when libxmp's click removal has faded the sample in.
constexpr int kSettled = 4800;

struct LevelCase {
    const char* name;
    int channels;
    std::uint8_t panning;
    float left, right;
};

// -128 is the full-scale 8-bit sample. Hard left must come out at exactly a quarter of
// full scale on the left alone; libxmp places 255 one step short of hard right.
const LevelCase kLevels[] = {
    {"hard_left", 1, 0, -0.25f, 0.0f},
    {"middle", 1, 128, -0.125f, -0.125f},
    {"right", 1, 255, -0.25f / 256, -0.25f * 255 / 256},
    {"four_channels_hard_left_unclipped", 4, 0, -1.0f, 0.0f},
};

class OutputLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(OutputLevel, FullScaleSampleAtFullVolumeGivesAQuarterPerChannel) {
    const LevelCase& c = GetParam();
    const std::vector<float> out =
        render_offline(constant_level_module(c.channels, -128, c.panning), kSettled + 100);
    ASSERT_FALSE(out.empty());
    for (int i = kSettled; i < kSettled + 100; ++i) {
        EXPECT_NEAR(out[2 * i], c.left, kStep) << "frame " << i;
        EXPECT_NEAR(out[2 * i + 1], c.right, kStep) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Calibration, OutputLevel, testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModulePlayer, RepeatsFromTheRestartPositionWithoutEnd) {
    // Orders 0, 1, 2, then 1, 2, 1, 2 … for as long as anyone listens.
    constexpr int kOrders = 40;
    const ModuleBytes module = restart_module();
    const std::vector<float> out = render_offline(module, kOrders * restart_pattern_frames);
    ASSERT_FALSE(out.empty());
    for (int order = 0; order < kOrders; ++order) {
        const int pattern = order < 3 ? order : 1 + (order - 1) % 2;
        const int middle = order * restart_pattern_frames + restart_pattern_frames / 2;
        EXPECT_NEAR(out[2 * middle], restart_levels[pattern], kStep) << "order " << order;
    }
}

TEST(ModulePlayer, RendersLibxmpsOwnStreamFrameForFrame) {
    // libxmp's buffer interface, asked for the same stream in one piece, is the reference:
    // no frame may be lost, doubled or swapped at the tick boundaries.
    constexpr int kFrames = 10000;
    const ModuleBytes module = noise_module();
    xmp_context reference = xmp_create_context();
    ASSERT_EQ(
        xmp_load_module_from_memory(reference, module.data(), static_cast<long>(module.size())), 0);
    ASSERT_EQ(xmp_start_player(reference, 48000, 0), 0);
    xmp_set_player(reference, XMP_PLAYER_MIX, 100);
    xmp_set_player(reference, XMP_PLAYER_AMP, 0);
    std::vector<std::int16_t> expected(2 * kFrames);
    ASSERT_EQ(xmp_play_buffer(reference, expected.data(), 4 * kFrames, 0), 0);
    xmp_free_context(reference);

    const std::vector<float> out = render_offline(module, kFrames);
    ASSERT_EQ(out.size(), expected.size());
    int wrong = 0;
    for (std::size_t i = 0; i < out.size(); ++i) wrong += out[i] != expected[i] / 32768.0f;
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.01f);
}

struct RefusedCase {
    const char* name;
    ModuleBytes (*make)();
};

ModuleBytes damaged_signature() {
    ModuleBytes m = noise_module();
    m[9] ^= 0x20;  // "Extended module: "
    return m;
}
ModuleBytes header_only() {
    ModuleBytes m = noise_module();
    m.resize(60);
    return m;
}
ModuleBytes empty() { return {}; }

const RefusedCase kRefused[] = {
    {"damaged_signature", damaged_signature},
    {"header_only", header_only},
    {"empty", empty},
};

class RefusedModule : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedModule, EndsTheProcessWithStatusOneAndSaysNothing) {
    const ModuleBytes module = GetParam().make();
    EXPECT_EQ(load_player(module), nullptr);
    // The death-test child's stderr must stay empty.
    EXPECT_EXIT(create_module_player_from(module.data(), static_cast<int>(module.size())),
                testing::ExitedWithCode(1), "^$");
}

INSTANTIATE_TEST_SUITE_P(Refused, RefusedModule, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
