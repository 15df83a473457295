#pragma once
// What ffmpeg and ffprobe, run as programs, say about a capture's output.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/demo_state.h"
#include "command.h"

// Frames as RGB bytes, top row first, width x height each (the design size unless given),
// in the order given (which must be increasing); empty when ffmpeg fails.
std::vector<std::vector<std::uint8_t>> decoded_frames(const std::string& file,
                                                      const std::vector<int>& frames,
                                                      int width = design_width,
                                                      int height = design_height);
// The first audio stream as float32 stereo frames, interleaved.
std::vector<float> decoded_music(const std::string& file);
// The show's module rendered here from stereo frame `first` on, `frames` of them, at the
// show's playback gain: what capture's music must be, sample for sample.
std::vector<float> offline_music(long first, long frames);
// Samples that differ between two tracks, over the length of the shorter.
int differing_samples(const std::vector<float>& a, const std::vector<float>& b);
// ffprobe's fields for one stream ("v:0", "a:0"), frames counted.
std::map<std::string, std::string> stream_facts(const std::string& file, const std::string& stream);
// Where the stream ends, in seconds: its last packet's time plus its duration.
double stream_end(const std::string& file, const std::string& stream);
// ffmpeg's framemd5 of every stream, its header comments left out.
std::string frame_hashes(const std::string& file);
