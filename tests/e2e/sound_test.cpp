// The music as the sound server hears it from the real program: its stream, and what the
// null sink played, recorded from the sink's monitor, on PulseAudio and on PipeWire.
#include <gtest/gtest.h>

#include "pulse_calls.h"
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

bool on_stream_or_context(const PulseCall& call) {
    return call.name.rfind("pa_stream_", 0) == 0 || call.name.rfind("pa_context_", 0) == 0;
}

// The show with the probe (tests/e2e/pulse_probe.cpp) on the rig's PulseAudio, played
// until its music has reached the sink (so that the write callback has run), then ended
// with Escape; what the probe saw.
std::vector<PulseCall> calls_of_a_played_show() {
    ShowRun run("", false);
    run.launch(with_pulse_probe(run.desktop()));
    EXPECT_FALSE(run.window().empty());
    use_sound_server_of(run.desktop());
    EXPECT_TRUE(wait_until_playing(10.0));
    pa_simple* capture = open_sink_capture();
    EXPECT_NE(capture, nullptr);
    if (capture) {
        EXPECT_GT(examine_recording(read_sink_capture(capture, 48000 / 2)).music_frames, 0);
        pa_simple_free(capture);
    }
    expect_escape_ends_with_zero(run);
    return pulse_calls(run.desktop());
}

// libpulse's objects are not thread-safe: the audio thread connects them and runs their
// loop, and they are its alone, the uncorking on the first frame included. The probe sees
// every call the show makes on them.
TEST(SoundThread, OnceTheLoopRunsOnlyItsThreadCallsOnTheStreamOrTheContext) {
    const std::vector<PulseCall> calls = calls_of_a_played_show();
    const PulseCall* loop = first_call(calls, "pa_mainloop_iterate", true);
    ASSERT_NE(loop, nullptr) << "the probe saw no loop running";
    const PulseCall* frame = earliest_call(calls, "glfwGetTime");
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(loop->thread, frame->thread) << "the frame loop's thread runs the sound loop";
    // The probe does see the audio thread's own calls: the uncorking and the music, made
    // before its first iteration when the first frame came before the stream was ready.
    for (const char* name : {"pa_stream_cork", "pa_stream_write"}) {
        const PulseCall* call = earliest_call(calls, name);
        ASSERT_NE(call, nullptr) << name;
        EXPECT_EQ(call->thread, loop->thread) << name;
    }
    // From the connection on: the frame loop never waits for the server.
    for (const PulseCall& call : calls) {
        if (!on_stream_or_context(call)) continue;
        EXPECT_EQ(call.thread, loop->thread)
            << call.name << " called on thread " << call.thread << ", not the audio thread";
    }
}

// The music starts with the pictures: the stream is uncorked on the first frame, not
// during start-up (the first timer read comes after all of it) and not frames later; the
// recording above would let it start seconds late. Half a second is the margin for a
// loaded machine to wake the audio thread once the first frame has asked it to; music
// that waits for some later frame or moment misses it.
constexpr double kUncorkWithin = 0.5;

TEST(SoundStart, TheStreamIsUncorkedOnTheFirstFrame) {
    const std::vector<PulseCall> calls = calls_of_a_played_show();
    const PulseCall* first_frame = earliest_call(calls, "glfwGetTime");
    const PulseCall* uncork = earliest_call(calls, "pa_stream_cork");
    ASSERT_NE(first_frame, nullptr);
    ASSERT_NE(uncork, nullptr);
    EXPECT_GT(uncork->seconds, first_frame->seconds);
    EXPECT_LT(uncork->seconds - first_frame->seconds, kUncorkWithin);
}
}  // namespace
