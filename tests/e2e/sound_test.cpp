// The music as the sound server hears it from the real program: its stream, and what the
// null sink played, recorded from the sink's monitor, on PulseAudio and on PipeWire.
#include <gtest/gtest.h>

#include "show_exit.h"
#include "show_run.h"
#include "sink_capture.h"
#include "sink_inputs.h"
#include "sound_evidence.h"

namespace {
class Sound : public testing::TestWithParam<SoundServer> {};

TEST_P(Sound, OneFloatStereoStreamPlaysTheMusicAtItsLevelWithoutADropout) {
    ShowRun run(GetParam().rig_option, false);
    use_sound_server_of(run.desktop());
    // Recording from before the start, so that the music's first frame is in it.
    pa_simple* capture = open_sink_capture();
    ASSERT_NE(capture, nullptr);
    run.launch();
    // Six seconds of music, however long start-up takes before it.
    const std::vector<float> recorded =
        read_sink_capture_of_music(capture, 6 * 48000, static_cast<int>(kGiveUpAfter * 48000));
    pa_simple_free(capture);
    ASSERT_FALSE(run.window().empty());

    const std::vector<SinkInput> streams = list_sink_inputs();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].name, "Playback");
    EXPECT_EQ(streams[0].sample_format.format, PA_SAMPLE_FLOAT32LE);
    EXPECT_EQ(streams[0].sample_format.channels, 2);
    EXPECT_EQ(streams[0].sample_format.rate, 48000u);
    EXPECT_FALSE(streams[0].corked);

    // The module, rendered by the show's player at its gain, has no frame of digital
    // silence anywhere after its first, no second of it has an RMS below 0.083 or above
    // 0.134, no tenth of a second one below 0.07, and its peak lies between 0.38 and 0.61.
    // A millisecond of zeros is the sink playing nothing: the stream ran dry.
    const RecordingFacts facts = examine_recording(recorded);
    ASSERT_GE(facts.music_frames, 6 * 48000) << "the music never started";
    EXPECT_LT(facts.longest_silence_frames, 48);
    EXPECT_GT(facts.rms, 0.08);
    EXPECT_LT(facts.rms, 0.2);
    EXPECT_GT(facts.peak, 0.3f);
    EXPECT_LT(facts.peak, 0.7f);
    EXPECT_GT(facts.quietest_tenth_rms, 0.03);
    EXPECT_EQ(underruns_in_music(run.desktop()), 0);

    expect_escape_ends_with_zero(run);
}

INSTANTIATE_TEST_SUITE_P(Servers, Sound, testing::ValuesIn(kSoundServers),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
