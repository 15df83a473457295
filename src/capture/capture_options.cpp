#include "capture/capture_options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "audio/module_player.h"

const char capture_usage[] =
    "usage: capture [--seconds N] [--fps F] [--start T] [--size WxH|720p|1080p|1440p|2160p]\n"
    "               [--jobs J] [--] OUTPUT.mp4|OUTPUT.mkv|DIRECTORY/\n"
    "Records the show and its music into OUTPUT. An existing OUTPUT file is replaced;\n"
    "a DIRECTORY must be new or empty. -- ends the options, for an OUTPUT beginning with -.\n"
    "A file is drawn in J spans at once (by default one for every two cores); the frames\n"
    "are the same either way.";

namespace {
bool parse_number(const char* text, double* value) {
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text, &end);
    return errno == 0 && *end == '\0' && std::isfinite(*value);
}

struct NamedSize {
    const char* name;
    int width, height;
};
constexpr NamedSize named_sizes[] = {
    {"720p", 1280, 720}, {"1080p", 1920, 1080}, {"1440p", 2560, 1440}, {"2160p", 3840, 2160}};

// Digits alone, at most `digits` of them, so that no value overflows.
bool parse_whole(const std::string& text, long* value, std::size_t digits) {
    if (text.empty() || text.size() > digits ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::stol(text);
    return true;
}

bool parse_whole(const std::string& text, int* value) {
    long whole = 0;
    if (!parse_whole(text, &whole, 5)) return false;
    *value = static_cast<int>(whole);
    return true;
}

bool set_size(const char* value, CaptureOptions* options, std::string* error) {
    const std::string text = value;
    for (const NamedSize& size : named_sizes)
        if (text == size.name) {
            options->width = size.width;
            options->height = size.height;
            return true;
        }
    const std::size_t x = text.find('x');
    int width = 0, height = 0;
    if (x == std::string::npos || !parse_whole(text.substr(0, x), &width) ||
        !parse_whole(text.substr(x + 1), &height)) {
        *error = "--size needs WIDTHxHEIGHT or 720p, 1080p, 1440p, 2160p, not '" + text + "'";
        return false;
    }
    if (width < min_capture_width || width > max_capture_width || height < min_capture_height ||
        height > max_capture_height || width % 2 != 0 || height % 2 != 0) {
        *error = "--size must be even numbers from 320x240 to 7680x4320, not " + text;
        return false;
    }
    options->width = width;
    options->height = height;
    return true;
}

bool set_segment(const char* value, CaptureOptions* options, std::string* error) {
    const std::string text = value;
    const std::size_t colon = text.find(':');
    long first = 0, frames = 0;
    if (colon == std::string::npos || !parse_whole(text.substr(0, colon), &first, 9) ||
        !parse_whole(text.substr(colon + 1), &frames, 9) || frames < 1) {
        *error = "--segment needs FIRST:COUNT frames, not '" + text + "'";
        return false;
    }
    options->segment = true;
    options->segment_first = first;
    options->segment_frames = frames;
    return true;
}

bool set_option(const std::string& name, const char* value, CaptureOptions* options,
                std::string* error) {
    if (name == "--size") return set_size(value, options, error);
    if (name == "--segment") return set_segment(value, options, error);
    if (name == "--jobs") {
        const std::string text = value;
        int jobs = 0;
        if (!parse_whole(text, &jobs) || jobs < 1 || jobs > max_capture_jobs) {
            *error = "--jobs must be a whole number from 1 to " +
                     std::to_string(max_capture_jobs) + ", not '" + text + "'";
            return false;
        }
        options->jobs = jobs;
        return true;
    }
    double x = 0.0;
    if (!parse_number(value, &x)) {
        *error = name + " needs a number, not '" + value + "'";
        return false;
    }
    if (name == "--seconds") {
        if (!(x > 0.0) || x > max_capture_seconds) {
            *error = "--seconds must be above 0 and at most 3600, not " + std::string(value);
            return false;
        }
        options->seconds = x;
    } else if (name == "--fps") {
        if (x != std::floor(x) || x < 1.0 || x > max_capture_fps) {
            *error = "--fps must be a whole number from 1 to 240, not " + std::string(value);
            return false;
        }
        options->fps = static_cast<int>(x);
    } else {
        if (x < 0.0 || x > max_capture_seconds) {
            *error = "--start must be from 0 to 3600 seconds, not " + std::string(value);
            return false;
        }
        options->start = x;
    }
    return true;
}
}  // namespace

ParseResult parse_capture_options(int argc, char** argv, CaptureOptions* options,
                                  std::string* error) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        // "-" is standard output to most programs; a capture cannot be streamed there.
        if (arg == "-") {
            *error = "OUTPUT cannot be standard output ('-'): give a file or a directory";
            return parse_error;
        }
        if (!options_ended && arg[0] == '-') {
            if (arg == "--help" || arg == "-h") return parse_help;
            std::string name = arg;
            const char* value = nullptr;
            const std::size_t eq = arg.find('=');
            if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = argv[i] + eq + 1;
            }
            if (name != "--seconds" && name != "--fps" && name != "--start" && name != "--size" &&
                name != "--jobs" && name != "--segment") {
                *error = "unknown option " + name;
                return parse_error;
            }
            if (!value) {
                if (i + 1 == argc) {
                    *error = name + " needs a value";
                    return parse_error;
                }
                value = argv[++i];
            }
            if (!set_option(name, value, options, error)) return parse_error;
            continue;
        }
        if (!options->output.empty()) {
            *error = "one OUTPUT only, not also " + arg;
            return parse_error;
        }
        if (arg.empty()) {
            *error = "OUTPUT is empty";
            return parse_error;
        }
        options->output = arg;
    }
    if (options->output.empty()) {
        *error = "no OUTPUT given";
        return parse_error;
    }
    return parse_ok;
}

CaptureSpan capture_span(const CaptureOptions& options) {
    CaptureSpan span{};
    span.fps = options.fps;
    span.first_frame = std::lround(options.start * options.fps);
    span.frames = std::max(1L, std::lround(options.seconds * options.fps));
    if (options.segment) {
        span.first_frame = options.segment_first;
        span.frames = options.segment_frames;
    }
    // Frame i and sample i * rate / fps are the same moment of the show.
    span.first_sample = std::lround(static_cast<double>(span.first_frame) * music_rate / span.fps);
    span.samples = std::lround(static_cast<double>(span.frames) * music_rate / span.fps);
    return span;
}

bool output_kind_of(const std::string& output, OutputKind* kind, std::string* error) {
    struct stat st {};
    if (output.back() == '/' || (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        *kind = output_directory;
        return true;
    }
    const std::size_t slash = output.rfind('/');
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    if (dot == 0 &&
        (strcasecmp(name.c_str(), ".mp4") == 0 || strcasecmp(name.c_str(), ".mkv") == 0)) {
        *error = "'" + name + "' is an extension alone: give the file a name, as in show" + name;
        return false;
    }
    if (dot == std::string::npos || dot == 0) {
        *kind = output_directory;
        return true;
    }
    if (strcasecmp(extension.c_str(), ".mp4") == 0) {
        *kind = output_mp4;
    } else if (strcasecmp(extension.c_str(), ".mkv") == 0) {
        *kind = output_mkv;
    } else {
        *error = "unknown kind of output '" + extension +
                 "': give a .mp4 or .mkv file, or a directory for PNG frames";
        return false;
    }
    return true;
}
