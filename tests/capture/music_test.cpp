// The captured music against the show's module player rendered here, at the show's gain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "capture_process.h"
#include "media.h"
#include "scratch_dir.h"

namespace {
// The first stereo frame at which either side reaches the level: the first note's onset.
long onset(const std::vector<float>& samples, float level) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) >= level) return static_cast<long>(i / 2);
    return -1;
}

TEST(CaptureMusic, TheLosslessTrackIsTheModuleAtTheShowsGainSampleForSample) {
    ScratchDir dir;
    // From frame 15 at 30 frames a second: the music from sample 24000 on.
    const CaptureEnd end = run_capture(
        capture_call({"--start", "0.5", "--seconds", "2", "--fps", "30", dir / "late.mkv"}));
    ASSERT_EQ(end.status, 0) << end.err;
    const std::vector<float> track = decoded_music(dir / "late.mkv");
    ASSERT_EQ(track.size(), 2u * 2 * 48000);
    const std::vector<float> expected = offline_music(24000, 2 * 48000);
    EXPECT_EQ(differing_samples(track, expected), 0);
    // One frame's worth of samples off would not do either.
    EXPECT_GT(differing_samples(track, offline_music(24000 + 1600, 2 * 48000)), 100000);
}

TEST(CaptureMusic, StartsWithTheFirstFrameInBothContainers) {
    ScratchDir dir;
    const std::vector<float> expected = offline_music(0, 48000);
    const long expected_onset = onset(expected, 0.05f);
    ASSERT_GE(expected_onset, 0);
    for (const char* name : {"show.mkv", "show.mp4"}) {
        const CaptureEnd end = run_capture(capture_call({"--seconds", "1", dir / name}));
        ASSERT_EQ(end.status, 0) << end.err;
        const std::vector<float> track = decoded_music(dir / name);
        // AAC ends on whole blocks of 1024 samples, which the decoder gives out in full.
        if (std::string(name) == "show.mkv")
            EXPECT_EQ(track.size(), 2u * 48000);
        else
            EXPECT_LT(track.size() - 2u * 48000, 2u * 1024);
        // AAC smears a transient by a few samples; a frame is 800 of them.
        EXPECT_NEAR(onset(track, 0.05f), expected_onset, std::string(name) == "show.mkv" ? 0 : 48)
            << name;
        EXPECT_EQ(stream_facts(dir / name, "v:0")["start_time"],
                  stream_facts(dir / name, "a:0")["start_time"])
            << name;
    }
}

TEST(CaptureMusic, TheDirectoryHoldsTheTrackAsFloatWav) {
    ScratchDir dir;
    const CaptureEnd end =
        run_capture(capture_call({"--seconds", "0.5", "--fps", "10", dir / "frames/"}));
    ASSERT_EQ(end.status, 0) << end.err;
    auto facts = stream_facts(dir / "frames/music.wav", "a:0");
    EXPECT_EQ(facts["codec_name"], "pcm_f32le");
    EXPECT_EQ(facts["sample_rate"], "48000");
    EXPECT_EQ(facts["channels"], "2");
    EXPECT_EQ(differing_samples(decoded_music(dir / "frames/music.wav"), offline_music(0, 24000)),
              0);
    EXPECT_EQ(decoded_music(dir / "frames/music.wav").size(), 2u * 24000);
    // Five frames, numbered from 0.
    EXPECT_EQ(dir.listing().size(), std::string("frames\n").size());
    for (int i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/%06d.png", i);
        EXPECT_EQ(stream_facts(dir / name, "v:0")["width"], "1024") << name;
    }
    EXPECT_TRUE(stream_facts(dir / "frames/000005.png", "v:0").empty());
}
}  // namespace
