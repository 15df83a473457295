/*
 * Turns a media file into values that tests can compare: pictures, audio samples, stream
 * properties and packet or frame listings. Each of these readers builds one ffmpeg or ffprobe
 * command line, takes its output as a string and cuts that up. The reference music takes another
 * path, rendered in process by the module player, in the same interleaved stereo floats as the
 * decoded music.
 */
#include "media.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include <cstdlib>

#include "audio/module_player.h"
#include "base/assets.h"
#include "base/demo_state.h"

// `frames` must be ascending and without repeats: select passes pictures in stream order, once
// each, so result i belongs to frames[i] only then.
std::vector<std::vector<std::uint8_t>> decoded_frames(const std::string& file,
                                                      const std::vector<int>& frames, int width,
                                                      int height) {
    std::ostringstream command;
    command << "ffmpeg -v error -i '" << file << "' -map 0:v -vf 'select=";
    // {40, 92} becomes eq(n\,40)+eq(n\,92); the backslash keeps the filter parser from taking the
    // comma as the end of select.
    for (std::size_t i = 0; i < frames.size(); ++i)
        command << (i ? "+" : "") << "eq(n\\," << frames[i] << ")";
    // Without passthrough, ffmpeg may repeat or drop pictures to even out the gaps that select
    // leaves in the timestamps.
    command << "' -vsync passthrough -f rawvideo -pix_fmt rgb24 -";
    const std::string raw = command_output(command.str());
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    std::vector<std::vector<std::uint8_t>> out;
    // A frame number past the end of the stream makes the output short, and the result is then
    // empty rather than misaligned.
    if (raw.size() != size * frames.size()) return out;
    for (std::size_t i = 0; i < frames.size(); ++i)
        out.emplace_back(raw.begin() + static_cast<long>(i * size),
                         raw.begin() + static_cast<long>((i + 1) * size));
    return out;
}

std::vector<float> decoded_music(const std::string& file) {
    const std::string raw =
        command_output("ffmpeg -v error -i '" + file + "' -map 0:a -f f32le -ac 2 -");
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

std::vector<float> offline_music(long first, long frames) {
    ModulePlayer* player = load_module_player(music_xm, music_xm_size, music_rate);
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    float frame[2];
    // The player is brought to `first` by rendering and discarding everything before it.
    for (long i = 0; i < first; ++i) render_module_frame(player, frame);
    for (long i = 0; i < frames; ++i) {
        render_module_frame(player, frame);
        samples[static_cast<std::size_t>(2 * i)] = frame[0] * playback_gain;
        samples[static_cast<std::size_t>(2 * i + 1)] = frame[1] * playback_gain;
    }
    xmp_free_context(player->context);
    std::free(player);
    return samples;
}

// Compares exactly, and only over the shorter length, so callers must check the sizes themselves.
int differing_samples(const std::vector<float>& a, const std::vector<float>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

std::map<std::string, std::string> stream_facts(const std::string& file,
                                                const std::string& stream) {
    // nb_read_frames is filled in only because -count_frames decodes the stream.
    std::map<std::string, std::string> facts;
    std::istringstream in(
        command_output("ffprobe -v error -count_frames -select_streams " + stream +
                       " -show_entries stream=codec_name,profile,width,height,pix_fmt,r_frame_rate,"
                       "nb_read_frames,sample_rate,channels,start_time -of default=nw=1 '" +
                       file + "'"));
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

double stream_end(const std::string& file, const std::string& stream) {
    std::istringstream in(
        command_output("ffprobe -v error -select_streams " + stream +
                       " -show_entries packet=pts_time,duration_time -of csv=p=0 '" + file + "'"));
    // The maximum, not the last line: packets come in decoding order, where presentation times can
    // step back. Stays -1 when no line has both numbers.
    double end = -1.0;
    for (std::string line; std::getline(in, line);) {
        double pts = 0.0, duration = 0.0;
        if (std::sscanf(line.c_str(), "%lf,%lf", &pts, &duration) == 2 && pts + duration > end)
            end = pts + duration;
    }
    return end;
}

std::string frame_hashes(const std::string& file) {
    std::istringstream in(command_output("ffmpeg -v error -i '" + file + "' -map 0 -f framemd5 -"));
    std::string hashes;
    // Lines starting with # are framemd5's header; the rest begin with the stream index and end
    // with the hash.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') hashes += line + "\n";
    return hashes;
}
