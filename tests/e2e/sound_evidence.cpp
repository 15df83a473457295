/*
 * Gathers evidence of playback from the sound server's live stream list, from recorded samples and
 * from the server's log. The stream list follows the process environment, so the server has to be
 * chosen before waiting for playback. The recording and log checks work from their arguments
 * alone.
 */
#include "sound_evidence.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "pause.h"
#include "sink_inputs.h"

void use_sound_server_of(const Desktop& desktop) {
    setenv("PULSE_SERVER", desktop.pulse_server.c_str(), 1);
}

void kill_sound_server(const Desktop& desktop) {
    std::system((std::string(RIG_SESSION) + " stop-sound " + desktop.dir).c_str());
}

bool wait_until_playing(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto streams = list_sink_inputs();
        // No stream, two streams or one still corked all keep the loop polling until the deadline.
        if (streams.size() == 1 && !streams[0].corked) return true;
        pause_for(0.1);
    }
    return false;
}

RecordingFacts examine_recording(const std::vector<float>& samples) {
    RecordingFacts facts;
    const long frames = static_cast<long>(samples.size() / 2);
    long first = 0;
    while (first < frames && samples[2 * first] == 0.0f && samples[2 * first + 1] == 0.0f) ++first;
    facts.music_frames = frames - first;
    if (facts.music_frames == 0) return facts;

    constexpr long kTenth = 4800;
    double sum = 0, tenth_sum = 0;
    long silence = 0;
    facts.quietest_tenth_rms = INFINITY;
    for (long i = first; i < frames; ++i) {
        const float l = samples[2 * i], r = samples[2 * i + 1];
        silence = (l == 0.0f && r == 0.0f) ? silence + 1 : 0;
        facts.longest_silence_frames = std::max(facts.longest_silence_frames, silence);
        facts.peak = std::max({facts.peak, std::fabs(l), std::fabs(r)});
        sum += l * l + r * r;
        tenth_sum += l * l + r * r;
        // Only full stretches count: 12000 frames of music give two, and the last 2400 enter rms
        // and peak alone.
        if ((i - first + 1) % kTenth == 0) {
            facts.quietest_tenth_rms =
                std::min(facts.quietest_tenth_rms, std::sqrt(tenth_sum / (2 * kTenth)));
            tenth_sum = 0;
        }
    }
    facts.rms = std::sqrt(sum / (2.0 * facts.music_frames));
    // Still infinite when the music is shorter than 4800 frames; 0 makes a lower bound on it fail
    // instead of pass.
    if (std::isinf(facts.quietest_tenth_rms)) facts.quietest_tenth_rms = 0;
    return facts;
}

int underruns_in_music(const Desktop& desktop) {
    std::ifstream log(desktop.dir + "/pulse.log");
    int pulseaudio = 0, pipewire = 0;
    for (std::string line; std::getline(log, line);) {
        // PulseAudio: "Implicit underrun of 'Playback'", "Actual underrun of 'Playback'".
        pulseaudio += line.find("underrun of '") != std::string::npos;
        // pipewire-pulse: "[demo]: UNDERFLOW channel:0 offset:819200".
        const std::size_t at = line.find("UNDERFLOW");
        // Without UNDERFLOW the search starts at the line's end and finds nothing. The 7 skips
        // "offset:", so 819200 counts one and 0 none.
        const std::size_t offset = line.find("offset:", at == std::string::npos ? line.size() : at);
        if (offset != std::string::npos) pipewire += std::atol(line.c_str() + offset + 7) > 0;
    }
    // Three PulseAudio reports count as two; with none, the floor keeps the term at 0, not -1.
    return pipewire + std::max(pulseaudio - 1, 0);
}
