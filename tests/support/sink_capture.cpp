/*
 * Records a sink's monitor through PulseAudio's blocking simple API. The longer recording is built
 * from fixed chunks of the plain read, whose empty result on failure ends it early with what was
 * gathered.
 */
#include "sink_capture.h"

pa_simple* open_sink_capture() {
    const pa_sample_spec sample_format = {
        .format = PA_SAMPLE_FLOAT32LE, .rate = 48000, .channels = 2};
    return pa_simple_new(nullptr, "audio test", PA_STREAM_RECORD, "show_sink.monitor", "capture",
                         &sample_format, nullptr, nullptr, nullptr);
}

std::vector<float> read_sink_capture_of_music(pa_simple* capture, int music_frames,
                                              int give_up_frames) {
    constexpr int kChunk = 4800;
    std::vector<float> samples;
    long first_sound = -1;
    while (static_cast<long>(samples.size() / 2) < give_up_frames) {
        const std::vector<float> chunk = read_sink_capture(capture, kChunk);
        if (chunk.empty()) break;
        // Indices count floats, two to a frame: with 9600 floats stored, a first sound at i = 6 is
        // frame (9600 + 6) / 2 = 4803.
        for (std::size_t i = 0; first_sound < 0 && i < chunk.size(); i += 2)
            if (chunk[i] != 0.0f || chunk[i + 1] != 0.0f)
                first_sound = static_cast<long>((samples.size() + i) / 2);
        // Appended after the scan, which needs samples.size() to be where this chunk starts.
        samples.insert(samples.end(), chunk.begin(), chunk.end());
        // Tested once a chunk, so up to 4799 frames more than asked may follow.
        if (first_sound >= 0 && static_cast<long>(samples.size() / 2) - first_sound >= music_frames)
            break;
    }
    return samples;
}

std::vector<float> read_sink_capture(pa_simple* capture, int frames) {
    std::vector<float> samples(2 * static_cast<std::size_t>(frames));
    if (pa_simple_read(capture, samples.data(), samples.size() * sizeof(float), nullptr) < 0)
        samples.clear();
    return samples;
}
