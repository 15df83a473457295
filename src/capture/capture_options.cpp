// capture's command line read as getopt_long reads a GNU tool's, its numbers and sizes
// checked, the range of frames and samples it asks for, the kind of output its OUTPUT
// names, and the usage and version it prints under the name it was run as.
#include "capture/capture_options.h"

#include <getopt.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "audio/module_player.h"

// Points at this literal or into the string given to take_capture_name, never at a copy, so that
// string must stay alive and unchanged for as long as the name is printed.
const char* capture_name = "capture";

// A path such as /usr/bin/capture leaves "capture", and a name without a slash is taken whole. A
// null or empty argv[0], or one that ends in a slash, leaves the name as it was.
void take_capture_name(const char* argv0) {
    if (!argv0 || !*argv0) return;
    const char* slash = std::strrchr(argv0, '/');
    if (slash && slash[1])
        capture_name = slash + 1;
    else if (!slash)
        capture_name = argv0;
}

std::string capture_usage() {
    const std::string name = capture_name;
    // As many spaces as the name has letters: after the seven that stand for "usage: ", they line
    // the continued options up under the first one, whatever name capture was run as.
    const std::string indent(name.size(), ' ');
    return "usage: " + name + " [--seconds N] [--fps F] [--start T] [--jobs J]\n       " + indent +
           " [--size WxH|720p|1080p|1440p|2160p]\n       " + indent +
           " [--] OUTPUT.mp4|OUTPUT.mkv|DIRECTORY/\n       " + name +
           " -h|--help|--version\n"
           "Records the show and its music into OUTPUT. An existing OUTPUT file is replaced;\n"
           "a DIRECTORY must be new or empty. -- ends the options, for an OUTPUT beginning\n"
           "with -. A file is drawn in J spans at once (by default one for every two cores);\n"
           "the frames are the same either way.";
}

std::string capture_version() {
    // DEMO_VERSION has to be a string literal, since it is joined to the one before it by standing
    // next to it.
    return std::string(capture_name) + " (Vantrel - Tollmere) " DEMO_VERSION;
}

namespace {
// A plain decimal number, as std::from_chars reads one in fixed format.
bool parse_number(std::string_view text, double* value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, *value, std::chars_format::fixed);
    // from_chars stops at the first character it cannot use and still reports success, so "12x" or
    // "1e3" is caught only by at not having reached the end. It also reads "inf" and "nan", which
    // isfinite turns away. By then *value may already be written, so it counts only when this is
    // true.
    return error == std::errc() && at == end && std::isfinite(*value);
}

struct NamedSize {
    const char* name;
    int width, height;
};
constexpr NamedSize named_sizes[] = {
    {"720p", 1280, 720}, {"1080p", 1920, 1080}, {"1440p", 2560, 1440}, {"2160p", 3840, 2160}};

// Digits alone, no sign, no space; false too when the number does not fit.
bool parse_whole(std::string_view text, int* value) {
    // from_chars alone would take a leading minus for an int, so the characters are checked first.
    // It then only has to catch overflow: 99999999999 comes back with an error.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && at == end;
}

bool set_size(const char* value, CaptureOptions* options, std::string* error) {
    const std::string_view text = value;
    for (const NamedSize& size : named_sizes)
        if (text == size.name) {
            options->width = size.width;
            options->height = size.height;
            return true;
        }
    // Split at the first small x: "1280x720" gives 1280 and 720, while "1x2x3" fails because "2x3"
    // is not all digits. A missing side, as in "1280x", fails as an empty number.
    const std::size_t x = text.find('x');
    int width = 0, height = 0;
    if (x == std::string_view::npos || !parse_whole(text.substr(0, x), &width) ||
        !parse_whole(text.substr(x + 1), &height)) {
        *error = "--size needs WIDTHxHEIGHT or 720p, 1080p, 1440p, 2160p, not '" +
                 std::string(text) + "'";
        return false;
    }
    if (width < min_capture_width || width > max_capture_width || height < min_capture_height ||
        height > max_capture_height || width % 2 != 0 || height % 2 != 0) {
        *error = "--size must be even numbers from 320x240 to 7680x4320, not " + std::string(text);
        return false;
    }
    // Reached only when both numbers have passed, so a refused size leaves the options' width and
    // height untouched.
    options->width = width;
    options->height = height;
    return true;
}

// getopt_long's table; the values above a char's are the long options' own, so that they
// are told apart from a short option getopt complains of.
enum OptionId {
    // Must stay the lowest of these values: refusal and parse_capture_options tell a long option
    // from a character by comparing with it.
    option_seconds = 256,
    option_fps,
    option_start,
    option_size,
    option_jobs,
    option_version
};
// With a null flag pointer, getopt_long returns the last column itself. --help shares 'h' with -h,
// so one test serves both. The row of nulls ends the table for getopt_long, and the loops below
// skip it by its null name.
constexpr option long_options[] = {{"seconds", required_argument, nullptr, option_seconds},
                                   {"fps", required_argument, nullptr, option_fps},
                                   {"start", required_argument, nullptr, option_start},
                                   {"size", required_argument, nullptr, option_size},
                                   {"jobs", required_argument, nullptr, option_jobs},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, option_version},
                                   {nullptr, 0, nullptr, 0}};

std::string option_name(int id) {
    for (const option& o : long_options)
        if (o.name && o.val == id) return std::string("--") + o.name;
    return "";
}

// id must be an option that takes a value. Whatever is not size, jobs, seconds or fps falls
// through to the last branch and is stored as the start, so a new option with a value needs a
// branch of its own before that.
bool set_option(int id, const char* value, CaptureOptions* options, std::string* error) {
    const std::string name = option_name(id);
    if (id == option_size) return set_size(value, options, error);
    if (id == option_jobs) {
        int spans = 0;
        if (!parse_whole(value, &spans) || spans < 1 || spans > max_capture_spans) {
            *error = "--jobs must be a whole number from 1 to " +
                     std::to_string(max_capture_spans) + ", not '" + value + "'";
            return false;
        }
        options->spans = spans;
        return true;
    }
    double x = 0.0;
    if (!parse_number(value, &x)) {
        *error = name + " needs a number, not '" + value + "'";
        return false;
    }
    if (id == option_seconds) {
        if (!(x > 0.0) || x > max_capture_seconds) {
            *error = "--seconds must be above 0 and at most 3600, not " + std::string(value);
            return false;
        }
        options->seconds = x;
    } else if (id == option_fps) {
        // 59.94 differs from its floor and is refused, while "60.0" passes as 60. With the range
        // checked too, the cast to int below loses nothing.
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

// What getopt_long refused: a short option it does not know (`id`), a long option it does
// not know or that begins several names (id 0, `word` as given), or one given a value it
// does not take (its id).
std::string refusal(int id, const std::string& word) {
    // getopt_long leaves the option's own value in optopt when a long option is given a value it
    // does not take, so --help=x arrives here as 'h' and is named --help.
    if (id == 'h' || id >= option_seconds) return option_name(id) + " takes no value";
    if (id != 0) return std::string("unknown option -") + static_cast<char>(id);
    // Cuts off a value given with =, so that only the name is compared: "--s=5" becomes "--s",
    // which begins seconds, start and size, and all three are listed. The word must begin with
    // "--", as the loop below skips two characters of it.
    const std::string name = word.substr(0, word.find('='));
    std::string matches;
    int count = 0;
    for (const option& o : long_options)
        if (o.name && std::string_view(o.name).substr(0, name.size() - 2) == name.substr(2)) {
            matches += (count++ ? ", --" : "--") + std::string(o.name);
        }
    if (count > 1) return "option " + name + " is ambiguous: " + matches;
    return "unknown option " + name;
}
}  // namespace

ParseResult parse_capture_options(int argc, char** argv, CaptureOptions* options,
                                  std::string* error) {
    optind = 0;  // getopt starts afresh
    opterr = 0;  // its complaints are ours to word
    for (;;) {
        // The leading colon in ":h" makes a missing value come back as ':' instead of '?', so the
        // two get different messages. Options are applied in the order given: a repeated one
        // overrides the earlier, and whichever of --help, --version or an error comes first ends
        // the parsing.
        const int id = getopt_long(argc, argv, ":h", long_options, nullptr);
        if (id == -1) break;
        if (id == 'h') return parse_help;
        if (id == option_version) return parse_version;
        if (id == ':') {
            *error = (optopt >= option_seconds ? option_name(optopt)
                                               : std::string("-") + static_cast<char>(optopt)) +
                     " needs a value";
            return parse_error;
        }
        // For a long option, the word before optind is the one just refused. For a short one
        // optind may not have moved on yet, but refusal then goes by optopt and does not look at
        // the word.
        if (id == '?') {
            *error = refusal(optopt, argv[optind - 1]);
            return parse_error;
        }
        if (!set_option(id, optarg, options, error)) return parse_error;
    }
    // getopt_long has moved the words that are not options to the end of argv, so OUTPUT is found
    // here even when it was written before the options.
    for (int i = optind; i < argc; ++i) {
        const std::string arg = argv[i];
        // "-" is standard output to most programs; a capture cannot be streamed there.
        if (arg == "-") {
            *error = "OUTPUT cannot be standard output ('-'): give a file or a directory";
            return parse_error;
        }
        // Relies on output being empty on entry: a name already there would count as the first
        // OUTPUT.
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

CaptureRange capture_range(const CaptureOptions& options) {
    CaptureRange range{};
    range.fps = options.fps;
    range.first_frame = std::lround(options.start * options.fps);
    // At 60 frames a second, 0.001 seconds rounds to 0 frames and is raised to 1.
    range.frames = std::max(1L, std::lround(options.seconds * options.fps));
    // A span's frames replace those worked out from start and seconds. This has to come before the
    // samples, which are derived from whichever frames stand here.
    if (options.span_process) {
        range.first_frame = options.span_first;
        range.frames = options.span_frames;
    }
    // Frame i and sample i * rate / fps are the same moment of the show.
    range.first_sample =
        std::lround(static_cast<double>(range.first_frame) * music_rate / range.fps);
    // The cast to double keeps the division from being cut to a whole number before it is rounded.
    range.samples = std::lround(static_cast<double>(range.frames) * music_rate / range.fps);
    return range;
}

// output must not be empty, since its last character is read at once; parse_capture_options
// refuses an empty one.
bool output_kind_of(const std::string& output, OutputKind* kind, std::string* error) {
    struct stat st = {};
    // The slash decides by itself, so a directory yet to be made needs one. An existing directory
    // is one even when it is called show.mp4, and stat follows a symbolic link to it.
    if (output.back() == '/' || (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        *kind = output_directory;
        return true;
    }
    // The directories are cut off before the dot is looked for, so "v1.2/show" has no extension
    // rather than ".2/show".
    const std::size_t slash = output.rfind('/');
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    if (dot == 0 &&
        (strcasecmp(name.c_str(), ".mp4") == 0 || strcasecmp(name.c_str(), ".mkv") == 0)) {
        *error = "'" + name + "' is an extension alone: give the file a name, as in show" + name;
        return false;
    }
    // A dot in first place marks a hidden name, not an extension, so ".show" is refused here.
    // "show." gets past with the extension "." and is refused below as an unknown kind.
    if (dot == std::string::npos || dot == 0) {
        *error = "'" + output + "' has no extension: give " + output + ".mp4 or " + output +
                 ".mkv, or " + output + "/ for a directory of PNG frames";
        return false;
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
