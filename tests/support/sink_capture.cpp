#include "sink_capture.h"

pa_simple* open_sink_capture() {
    const pa_sample_spec sample_format = {
        .format = PA_SAMPLE_FLOAT32LE, .rate = 48000, .channels = 2};
    return pa_simple_new(nullptr, "audio test", PA_STREAM_RECORD, "show_sink.monitor", "capture",
                         &sample_format, nullptr, nullptr, nullptr);
}

std::vector<float> read_sink_capture(pa_simple* capture, int frames) {
    std::vector<float> samples(2 * static_cast<std::size_t>(frames));
    if (pa_simple_read(capture, samples.data(), samples.size() * sizeof(float), nullptr) < 0)
        samples.clear();
    return samples;
}
