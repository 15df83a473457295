#pragma once
// The server's own view of the playback streams, through a connection of the test's own.

#include <pulse/sample.h>

#include <string>
#include <vector>

struct SinkInput {
    std::string name;
    pa_sample_spec sample_format;
    bool corked;
};

// Every playback stream the server has; empty when it cannot be asked.
std::vector<SinkInput> list_sink_inputs();
