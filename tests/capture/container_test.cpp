// What ffprobe reports of the two container formats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "capture_process.h"
#include "media.h"
#include "scratch_dir.h"

namespace {
struct Container {
    const char* name;
    const char* video_codec;
    const char* pix_fmt;
    const char* audio_codec;
};

class CaptureContainer : public testing::TestWithParam<Container> {};

TEST_P(CaptureContainer, HasTheCodecsSizeRateFramesAndMusic) {
    const Container c = GetParam();
    ScratchDir dir;
    const std::string file = dir / c.name;
    // 25 frames a second for 1.6 s: neither the default rate nor a whole second.
    const CaptureEnd end = run_capture(capture_call({"--fps", "25", "--seconds", "1.6", file}));
    ASSERT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.err, "");  // quiet when standard error is not a terminal
    auto video = stream_facts(file, "v:0");
    EXPECT_EQ(video["codec_name"], c.video_codec);
    EXPECT_EQ(video["pix_fmt"], c.pix_fmt);
    EXPECT_EQ(video["width"], "1024");
    EXPECT_EQ(video["height"], "768");
    EXPECT_EQ(video["r_frame_rate"], "25/1");
    EXPECT_EQ(video["nb_read_frames"], "40");
    auto audio = stream_facts(file, "a:0");
    EXPECT_EQ(audio["codec_name"], c.audio_codec);
    EXPECT_EQ(audio["sample_rate"], "48000");
    EXPECT_EQ(audio["channels"], "2");
    const double video_end = stream_end(file, "v:0");
    const double audio_end = stream_end(file, "a:0");
    EXPECT_NEAR(video_end, 1.6, 1e-6);
    EXPECT_NEAR(audio_end, video_end, 1.0 / 25);
    // Nothing but the output in the directory: the temporary is gone.
    EXPECT_EQ(dir.listing(), std::string(c.name) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, CaptureContainer,
                         testing::Values(Container{"show.mp4", "h264", "yuv420p", "aac"},
                                         Container{"show.mkv", "ffv1", "bgr0", "flac"}),
                         [](const auto& info) { return std::string(info.param.video_codec); });

TEST(CaptureMp4, IsTaggedBt709AndStartsWithItsIndex) {
    ScratchDir dir;
    const std::string file = dir / "web.mp4";
    const CaptureEnd end = run_capture(capture_call({"--seconds", "0.5", file}));
    ASSERT_EQ(end.status, 0) << end.err;
    const std::string tags = command_output(
        "ffprobe -v error -select_streams v:0 -show_entries "
        "stream=profile,color_space,color_primaries,color_transfer,color_range -of csv=p=0 '" +
        file + "'");
    EXPECT_EQ(tags, "High,tv,bt709,bt709,bt709\n");
    // +faststart: the index (moov) before the media data (mdat), so a browser plays at once.
    std::ifstream f(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_NE(bytes.find("mdat"), std::string::npos);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
}
}  // namespace
