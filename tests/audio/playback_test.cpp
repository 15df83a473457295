// The show's own path, start to sound: start_audio_output, create_module_player over the
// embedded music, resume_audio from the main thread, the audio thread doing the rest; what
// the server reports of the stream and what its null sink actually played.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "audio/module_player.h"
#include "audio/stream.h"
#include "base/assets.h"
#include "sink_capture.h"
#include "sink_inputs.h"
#include "sound_server.h"
#include "test_modules.h"

namespace {

constexpr int kRate = 48000;
constexpr int kCaptured = 3 * kRate;
// The sink mixes in 16 bits: one step of it, and a little for rounding.
constexpr float kTolerance = 1.5f / 32768.0f;

class Playback : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(start_own_sound_server()); }
    void TearDown() override { stop_own_sound_server(); }
};

// Polls the server until the stream's corked state is `corked`; false if it never is.
bool wait_for_corked(bool corked) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        const std::vector<SinkInput> inputs = list_sink_inputs();
        if (inputs.size() == 1 && inputs[0].corked == corked) return true;
        usleep(10000);
    }
    return false;
}

int first_sounding_frame(const std::vector<float>& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) >= 4 * kTolerance) return static_cast<int>(i / 2);
    return -1;
}

// Samples of `played` from frame `from` on that differ from `expected` from frame `at` on.
int mismatches(const std::vector<float>& played, int from, const std::vector<float>& expected,
               int at, int frames) {
    int wrong = 0;
    for (int i = 0; i < 2 * frames; ++i)
        wrong += std::fabs(expected[2 * at + i] - played[2 * from + i]) > kTolerance;
    return wrong;
}

// Fewest samples of the recording, from its first sounding frame on, that differ from the
// expected music wherever the music could have been when the recording began.
int fewest_mismatches(const std::vector<float>& played, const std::vector<float>& expected) {
    const int from = first_sounding_frame(played);
    if (from < 0) return static_cast<int>(played.size());
    const int frames = static_cast<int>(played.size() / 2) - from;
    int fewest = static_cast<int>(played.size());
    for (int at = 0; at + frames <= static_cast<int>(expected.size() / 2) && fewest > 0; ++at)
        if (mismatches(played, from, expected, at, 16) == 0)
            fewest = std::min(fewest, mismatches(played, from, expected, at, frames));
    return fewest;
}

TEST_F(Playback, StreamIsTheShowsOwnAndCorkedUntilResumed) {
    start_audio_output();
    ASSERT_EQ(audio_output.running, 1);
    // Without a player there is nothing to play: the stream must stay corked.
    resume_audio();
    create_module_player();
    EXPECT_EQ(audio_output.gain, 2.0f);

    const std::vector<SinkInput> inputs = list_sink_inputs();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].name, "Playback");
    EXPECT_EQ(inputs[0].sample_format.format, PA_SAMPLE_FLOAT32LE);
    EXPECT_EQ(inputs[0].sample_format.channels, 2);
    EXPECT_EQ(inputs[0].sample_format.rate, 48000u);
    EXPECT_TRUE(inputs[0].corked);

    resume_audio();
    EXPECT_TRUE(wait_for_corked(false));
    // A second request finds the stream playing and leaves it so.
    resume_audio();
    EXPECT_TRUE(wait_for_corked(false));
}

TEST_F(Playback, SinkPlaysTheMusicAtTwiceThePlayersLevelWithoutADropout) {
    start_audio_output();
    create_module_player();
    resume_audio();
    ASSERT_TRUE(wait_for_corked(false));
    // The sink rewinds what it had rendered ahead when the stream starts, and its monitor
    // cannot take back what it already passed on: only the steady playing is compared.
    pa_simple* capture = open_sink_capture();
    ASSERT_NE(capture, nullptr);
    read_sink_capture(capture, kRate / 2);
    const std::vector<float> played = read_sink_capture(capture, kCaptured);
    ASSERT_EQ(played.size(), 2u * kCaptured);

    // What the sink should play: the player's frames doubled, clipped by its 16-bit mix.
    std::vector<float> expected = render_offline(music_xm, music_xm_size, 4 * kCaptured);
    ASSERT_FALSE(expected.empty());
    for (float& s : expected) s = std::clamp(2.0f * s, -1.0f, 32767.0f / 32768.0f);

    // A dropout shows as silence, or as a shift of everything after it.
    EXPECT_EQ(fewest_mismatches(played, expected), 0);
    EXPECT_GT(*std::max_element(played.begin(), played.end()), 0.1f);
}

}  // namespace
