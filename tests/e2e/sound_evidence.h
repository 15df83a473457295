#pragma once
// What the private desktop's sound server played and reported, for the show's music.

#include <ostream>
#include <string>
#include <vector>

#include "desktop.h"

// The servers the show is played against, each with the rig option that starts it.
struct SoundServer {
    const char* name;
    const char* rig_option;
};
inline constexpr SoundServer kSoundServers[] = {{"PulseAudio", ""}, {"PipeWire", "--pipewire"}};
inline void PrintTo(const SoundServer& server, std::ostream* out) { *out << server.name; }

// Points this test process's own libpulse calls (recording, listing streams) at the
// desktop's sound server.
void use_sound_server_of(const Desktop& desktop);
// Kills the desktop's sound server outright, as a crash would; the screen stays.
void kill_sound_server(const Desktop& desktop);
// True once the server (the one use_sound_server_of chose) lists the show's one stream as
// playing, within `seconds`.
bool wait_until_playing(double seconds);

// Facts about a recording of the sink, interleaved float stereo at 48000 Hz, counted
// from the first frame that is not digital silence: what came before is the show's
// start-up, not its music.
struct RecordingFacts {
    long music_frames = 0;            // 0: the recording holds no sound at all
    long longest_silence_frames = 0;  // frames of exact zero on both channels in a row
    double rms = 0;
    float peak = 0;
    double quietest_tenth_rms = 0;  // over the 100 ms stretches of the music
};
RecordingFacts examine_recording(const std::vector<float>& samples);

// Underruns the sound server logged once the music was playing (PulseAudio logs them at
// debug level, PipeWire's pulse server at info level, as the rig starts them). PipeWire
// gives the stream position of each, and one at position 0 came before the first buffer.
// PulseAudio gives none: its first report is taken to be the one it makes whenever a
// stream is uncorked before its first buffer has arrived.
int underruns_in_music(const Desktop& desktop);
