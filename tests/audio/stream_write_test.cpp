// The write callback on a real stream of a real server, driven from the test's own thread:
// the stream is connected without the audio thread, and the test alone iterates its loop.

#include <gtest/gtest.h>

#include "audio/stream.h"
#include "audio/module_player.h"
#include "fresh_process.h"
#include "sound_server.h"
#include "test_modules.h"

namespace {

constexpr int kCompared = 4096;  // frames compared to find where the player stands

class StreamWrite : public testing::Test {
protected:
    // The stream is connected in the test's fresh process, on this server.
    void SetUp() override { ASSERT_TRUE(start_own_sound_server()); }
    void TearDown() override { stop_own_sound_server(); }

    // Uncorks with no player installed, so that the requests the server sends meanwhile
    // find nothing to render.
    void uncork() {
        bool done = false;
        pa_operation* op = pa_stream_cork(
            audio_output.stream, 0, [](pa_stream*, int, void* d) { *static_cast<bool*>(d) = true; },
            &done);
        while (!done) pa_mainloop_iterate(audio_output.mainloop, 1, nullptr);
        pa_operation_unref(op);
    }

    // Frames the live player has moved on: where its next frames sit in a fresh render.
    int frames_consumed(ModulePlayer* player, int at_most) {
        std::vector<float> next(2 * kCompared);
        for (int i = 0; i < kCompared; ++i) render_module_frame(player, &next[2 * i]);
        const std::vector<float> fresh = render_offline(module, at_most + kCompared);
        for (int k = 0; k <= at_most; ++k)
            if (std::equal(next.begin(), next.end(), fresh.begin() + 2 * k)) return k;
        return -1;
    }

    const ModuleBytes module = noise_module();
};

struct RequestCase {
    const char* name;
    bool started;  // the music has started (start_music), so the player may move
    bool null_stream;
    bool player_installed;
    std::size_t nbytes;
    int frames;  // written and consumed
};

const RequestCase kRequests[] = {
    {"one_frame", true, false, true, 8, 1},
    {"one_tick", true, false, true, 8 * 960, 960},
    {"across_ticks", true, false, true, 8 * 2881, 2881},
    {"beyond_one_buffer", true, false, true, 8 * 20000, 20000},
    {"partial_frame_left_out", true, false, true, 8 * 100 + 5, 100},
    {"zero_bytes", true, false, true, 0, 0},
    {"null_stream", true, true, true, 8 * 100, 0},
    {"before_the_start", false, false, true, 8 * 100, 0},
    {"no_player", true, false, false, 8 * 100, 0},
};

class Request : public StreamWrite, public testing::WithParamInterface<RequestCase> {};

TEST_P(Request, WritesAndConsumesExactlyTheWholeFramesAsked) {
    const RequestCase& c = GetParam();
    in_fresh_process([&] {
        ASSERT_TRUE(connect_playback_stream());
        uncork();
        audio_output.music_started = c.started;
        const OwnedPlayer player = load_player(module);
        ASSERT_NE(player, nullptr);
        if (c.player_installed) audio_output.player = player.get();
        audio_output.gain = 2.0f;

        const std::size_t writable = pa_stream_writable_size(audio_output.stream);
        ASSERT_GE(writable, c.nbytes) << "the server asked for less than the test writes";
        on_stream_write(c.null_stream ? nullptr : audio_output.stream, c.nbytes, nullptr);

        EXPECT_EQ(writable - pa_stream_writable_size(audio_output.stream), 8u * c.frames);
        EXPECT_EQ(frames_consumed(player.get(), 20001), c.frames);
    });
}

INSTANTIATE_TEST_SUITE_P(Requests, Request, testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
