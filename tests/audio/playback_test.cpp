// The show's own path, start to sound: start_audio_output, create_module_player over the
// embedded music, resume_audio from the main thread, the audio thread doing the rest; what
// the server reports of the stream and what its null sink actually played.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <pulse/rtclock.h>

#include "audio/module_player.h"
#include "audio/stream.h"
#include "base/assets.h"
#include "fresh_process.h"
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

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Polls the server until the stream's corked state is `corked`; false if it never is.
bool wait_for_corked(bool corked) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        const std::vector<SinkInput> inputs = list_sink_inputs();
        if (inputs.size() == 1 && inputs[0].corked == corked) return true;
        usleep(10000);
    }
    return false;
}

// Asks the server about the stream again and again for `seconds`: how often it was asked,
// and how often it listed anything but the one stream, corked.
struct CorkedSamples {
    int taken = 0;
    int not_corked = 0;
};
void sample_corked(CorkedSamples& samples) {
    const std::vector<SinkInput> inputs = list_sink_inputs();
    ++samples.taken;
    samples.not_corked += !(inputs.size() == 1 && inputs[0].corked);
}

CorkedSamples sample_corked_for(double seconds) {
    CorkedSamples samples;
    const auto start = Clock::now();
    while (seconds_since(start) < seconds) sample_corked(samples);
    return samples;
}

// The process's threads, by id.
std::set<std::string> thread_ids() {
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(task.path().filename().string());
    return ids;
}

// How many times a thread has gone to sleep: the audio thread sleeps inside the main loop,
// and each wake-up ends with one more voluntary switch.
long times_asleep(const std::string& thread) {
    std::ifstream status("/proc/self/task/" + thread + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// Waits until the thread, the audio thread, has just handled an event of its loop and slept
// `quiet` seconds since; false if that does not happen within `seconds`. The corked stream's
// events are libpulse's timing updates, which come ever less often, up to 1.5 s apart once
// the stream has existed for a few seconds: the next one is then more than a second away.
// The stream must stay corked all the while, so every look at the thread also asks the
// server about it, into `corked`.
bool wait_for_quiet_thread(const std::string& thread, double quiet, double seconds,
                           CorkedSamples& corked) {
    const auto start = Clock::now();
    long sleeps = times_asleep(thread);
    bool woke = false;
    auto last_change = Clock::now();
    while (seconds_since(start) < seconds) {
        sample_corked(corked);
        const long now = times_asleep(thread);
        if (now != sleeps) {
            sleeps = now;
            woke = true;
            last_change = Clock::now();
        } else if (woke && seconds_since(last_change) >= quiet) {
            return true;
        }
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

TEST_F(Playback, StreamIsTheShowsOwnCorkedThroughStartUpAndPlaysAtOnceWhenResumed) {
    in_fresh_process([] {
        const std::set<std::string> before = thread_ids();
        start_audio_output();
        // The audio thread connects on its own, while the caller goes on at once.
        std::set<std::string> started;
        for (const std::string& id : thread_ids())
            if (!before.count(id)) started.insert(id);
        ASSERT_EQ(started.size(), 1u);
        const std::string audio_thread = *started.begin();
        ASSERT_TRUE(wait_for_corked(true)) << "the stream never became ready";
        EXPECT_EQ(audio_output.running, 1);
        const std::vector<SinkInput> inputs = list_sink_inputs();
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0].name, "Playback");
        EXPECT_EQ(inputs[0].sample_format.format, PA_SAMPLE_FLOAT32LE);
        EXPECT_EQ(inputs[0].sample_format.channels, 2);
        EXPECT_EQ(inputs[0].sample_format.rate, 48000u);

        // However long start-up takes before the first frame, the stream stays corked:
        // through a resume that finds no player yet, and once the player is there.
        resume_audio();
        const CorkedSamples without_player = sample_corked_for(1.0);
        EXPECT_GT(without_player.taken, 10);
        EXPECT_EQ(without_player.not_corked, 0);
        create_module_player();
        const CorkedSamples with_player = sample_corked_for(2.0);
        EXPECT_GT(with_player.taken, 20);
        EXPECT_EQ(with_player.not_corked, 0);

        // The first frame's resume wakes the audio thread: the stream plays within a
        // moment, not when the loop's next event happens to come.
        CorkedSamples until_resumed;
        ASSERT_TRUE(wait_for_quiet_thread(audio_thread, 0.1, 5.0, until_resumed))
            << "the audio thread never slept";
        EXPECT_EQ(until_resumed.not_corked, 0);
        const auto resumed = Clock::now();
        resume_audio();
        ASSERT_TRUE(wait_for_corked(false));
        EXPECT_LT(seconds_since(resumed), 0.4);
        EXPECT_EQ(audio_output.gain, 2.0f);
        // The moment its first sample is heard becomes known: after the resume, and no
        // later than the sink's whole latency, under two seconds, from then.
        const long long asked = static_cast<long long>(pa_rtclock_now());
        const auto known_by = Clock::now() + std::chrono::seconds(5);
        while (audio_output.music_heard_at.load() == music_pending && Clock::now() < known_by)
            usleep(1000);
        const long long heard = audio_output.music_heard_at.load();
        EXPECT_GT(heard, asked - 400000);
        EXPECT_LT(heard, asked + 2500000);
        // A second request finds the stream playing and leaves it so.
        resume_audio();
        const CorkedSamples after = sample_corked_for(0.3);
        EXPECT_GT(after.taken, 0);
        EXPECT_EQ(after.not_corked, after.taken);
    });
}

TEST_F(Playback, SinkPlaysTheMusicAtTwiceThePlayersLevelWithoutADropout) {
    in_fresh_process([] {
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
    });
}

}  // namespace
