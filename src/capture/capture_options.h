#pragma once
// The command line of capture, the range of frames and samples it asks for, and what kind
// of output its OUTPUT names.

#include <string>

#include "base/demo_state.h"

struct CaptureOptions {
    double seconds = 60.0;
    int fps = 60;
    double start = 0.0;
    // The frames' size: the design area fitted into it, centred, black around it.
    int width = design_width;
    int height = design_height;
    // Spans drawn at once, each by a process of its own (--jobs); 0 leaves it to the
    // machine's cores.
    int spans = 0;
    // Set for a process that capture runs for one of its spans, from the span it is handed
    // (capture/span_capture.h), never from the command line: those frames alone, into the
    // span's file to be joined, each drawn frame counted back to the process that runs it.
    bool span_process = false;
    long span_first = 0;
    long span_frames = 0;
    std::string output;
};

// The frames and samples a capture holds, frames counted from the show's first frame,
// samples from the music's first.
struct CaptureRange {
    int fps;
    long first_frame;
    long frames;
    long first_sample;
    long samples;
};

enum OutputKind { output_mp4, output_mkv, output_directory };

// Longest capture and latest start accepted, in seconds: an hour of frames is already 200 000
// pictures, and further in, the show's single-precision clock steps by a quarter of a
// millisecond and more, which a frame time no longer fits.
inline constexpr double max_capture_seconds = 3600.0;
// Frames a second accepted: whole numbers, so that every frame time is i / F exactly and
// container rates are exact; above 240 no display or player shows the frames.
inline constexpr int max_capture_fps = 240;

// Frame sizes accepted, in even numbers (H.264's 4:2:0 halves both): from 320x240 to 8K,
// beyond which no player or video site takes the video.
inline constexpr int min_capture_width = 320;
inline constexpr int min_capture_height = 240;
inline constexpr int max_capture_width = 7680;
inline constexpr int max_capture_height = 4320;
// More spans than this give no more speed than they cost in memory (each holds four
// frames read back and an encoder of its own).
inline constexpr int max_capture_spans = 16;

enum ParseResult { parse_ok, parse_error, parse_help, parse_version };

// Options as GNU tools take them (getopt_long): --NAME VALUE or --NAME=VALUE, NAME as any
// unambiguous beginning of an option's name, before or after OUTPUT; anything else
// beginning with - is refused, but after "--", which ends the options. Numbers are plain
// decimals (std::from_chars): no exponent, no hexadecimal, no spaces, no sign but a minus.
// OUTPUT cannot be "-": nothing is written to a pipe.

ParseResult parse_capture_options(int argc, char** argv, CaptureOptions* options,
                                  std::string* error);
// Frames and music for the options: the start rounded to a whole frame, the length to whole
// frames (at least one), the music as long as the frames and starting at their time.
CaptureRange capture_range(const CaptureOptions& options);
// .mp4 and .mkv (in any case) name files; a trailing slash or an existing directory name a
// directory; anything else, a name without an extension and a name that is .mp4 or .mkv
// alone are refused with a message, as ffmpeg refuses a name it cannot tell the format of.
bool output_kind_of(const std::string& output, OutputKind* kind, std::string* error);

// The name capture speaks of itself by in its usage, its messages and --version: the one it
// was run as (the last part of argv[0]), vantrel-tollmere-capture when installed, capture in
// the build tree. Set once, first thing.
extern const char* capture_name;
void take_capture_name(const char* argv0);

std::string capture_usage();
// "NAME (Vantrel - Tollmere) VERSION", VERSION the project's in CMake.
std::string capture_version();
