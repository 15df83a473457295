// Bad input and faults: one line on standard error, a non-zero status, and nothing at OUTPUT
// nor beside it; the helper programs gone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "capture_process.h"
#include "media.h"
#include "process_end.h"
#include "processes.h"
#include "scratch_dir.h"

namespace {
struct BadInput {
    std::vector<std::string> args;  // "OUT" stands for a path in the test's directory
    int status;
    std::string message;
};

std::vector<std::string> with_output(const std::vector<std::string>& args, const ScratchDir& dir) {
    std::vector<std::string> out;
    for (const std::string& a : args)
        out.push_back(a.rfind("OUT/", 0) == 0 ? dir / a.substr(4) : a);
    return out;
}

void expect_one_line(const std::string& err, const std::string& message) {
    EXPECT_EQ(err.rfind("capture: ", 0), 0u) << err;
    EXPECT_NE(err.find(message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

class CaptureBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(CaptureBadInput, IsRefusedWithItsReasonAndNothingWritten) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "full");
    std::FILE* f = std::fopen((dir / "full/keep").c_str(), "w");
    std::fclose(f);
    // In the directory, so that a relative OUTPUT taken for a name would show in it.
    CaptureCall call = capture_call(with_output(GetParam().args, dir));
    call.cwd = dir.path;
    const CaptureEnd end = run_capture(call);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.status, GetParam().status);
    expect_one_line(end.err, GetParam().message);
    EXPECT_EQ(dir.listing(), "full\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureBadInput,
    testing::Values(
        BadInput{{"OUT/show.avi"}, 2, "unknown kind of output '.avi'"},
        BadInput{{"OUT/show.MP3"}, 2, "unknown kind of output '.MP3'"},
        BadInput{{}, 2, "no OUTPUT given"},
        BadInput{{"--frames", "9", "OUT/show.mkv"}, 2, "unknown option --frames"},
        BadInput{{"-s", "5", "OUT/show.mkv"}, 2, "unknown option -s ("},
        BadInput{{"--seconds", "0.05", "-x", "OUT/show.mkv"}, 2, "unknown option -x ("},
        BadInput{{"--seconds", "0.05", "-"}, 2, "OUTPUT cannot be standard output ('-')"},
        BadInput{{"--seconds", "0.05", "--", "-"}, 2, "OUTPUT cannot be standard output"},
        BadInput{{"--seconds", "0.05", ".mp4"}, 2, "'.mp4' is an extension alone"},
        BadInput{{"--seconds", "0.05", "OUT/.MKV"}, 2, "'.MKV' is an extension alone"},
        BadInput{{"--", "--seconds", "1"}, 2, "one OUTPUT only, not also 1"},
        BadInput{{"--seconds", "0.05", "--", "OUT/a.mkv", "--fps"}, 2, "not also --fps"},
        BadInput{{"OUT/a.mkv", "OUT/b.mkv"}, 2, "one OUTPUT only"},
        BadInput{{"--seconds", "0", "OUT/show.mkv"}, 2, "--seconds must be above 0"},
        BadInput{{"--seconds", "-2", "OUT/show.mkv"}, 2, "--seconds must be above 0"},
        BadInput{{"--seconds=3601", "OUT/show.mkv"}, 2, "at most 3600, not 3601"},
        BadInput{{"--seconds", "ten", "OUT/show.mkv"}, 2, "--seconds needs a number, not 'ten'"},
        BadInput{{"--seconds", "nan", "OUT/show.mkv"}, 2, "--seconds needs a number"},
        BadInput{{"--seconds"}, 2, "--seconds needs a value"},
        BadInput{
            {"--fps", "0", "OUT/show.mkv"}, 2, "--fps must be a whole number from 1 to 240, not 0"},
        BadInput{{"--fps", "241", "OUT/show.mkv"}, 2, "not 241"},
        BadInput{{"--fps", "29.97", "OUT/show.mkv"}, 2, "not 29.97"},
        BadInput{{"--start", "-1", "OUT/show.mkv"}, 2, "--start must be from 0 to 3600 seconds"},
        BadInput{{"--start", "3600.5", "OUT/show.mkv"},
                 2,
                 "--start must be from 0 to 3600 seconds, not 3600.5"},
        // Plain decimals only, as std::from_chars reads them.
        BadInput{{"--start", "1e9", "OUT/show.mkv"}, 2, "--start needs a number, not '1e9'"},
        BadInput{{"--seconds", "1e1", "OUT/show.mkv"}, 2, "--seconds needs a number, not '1e1'"},
        BadInput{{"--seconds=0x10", "OUT/show.mkv"}, 2, "--seconds needs a number, not '0x10'"},
        BadInput{{"--seconds", " 5", "OUT/show.mkv"}, 2, "--seconds needs a number, not ' 5'"},
        BadInput{{"--fps", "+30", "OUT/show.mkv"}, 2, "--fps needs a number, not '+30'"},
        BadInput{{"--start", "", "OUT/show.mkv"}, 2, "--start needs a number"},
        BadInput{{"--size", "1025x768", "OUT/show.mkv"},
                 2,
                 "--size must be even numbers from 320x240 to 7680x4320, not 1025x768"},
        BadInput{{"--size", "1920x1081", "OUT/show.mkv"}, 2, "not 1920x1081"},
        BadInput{{"--size", "318x240", "OUT/show.mkv"}, 2, "not 318x240"},
        BadInput{{"--size", "320x238", "OUT/show.mkv"}, 2, "not 320x238"},
        BadInput{{"--size", "7682x4320", "OUT/show.mkv"}, 2, "not 7682x4320"},
        BadInput{{"--size", "7680x4322", "OUT/show.mkv"}, 2, "not 7680x4322"},
        BadInput{{"--size=0x0", "OUT/show.mkv"}, 2, "not 0x0"},
        BadInput{{"--size", "1920X1080", "OUT/show.mkv"},
                 2,
                 "--size needs WIDTHxHEIGHT or 720p, 1080p, 1440p, 2160p, not '1920X1080'"},
        BadInput{{"--size", "4k", "OUT/show.mkv"}, 2, "not '4k'"},
        BadInput{{"--size", "-1920x1080", "OUT/show.mkv"}, 2, "not '-1920x1080'"},
        BadInput{{"--size", "1920x", "OUT/show.mkv"}, 2, "not '1920x'"},
        BadInput{{"--size", "99999999999x2", "OUT/show.mkv"}, 2, "not '99999999999x2'"},
        BadInput{{"--size"}, 2, "--size needs a value"},
        BadInput{{"--jobs", "0", "OUT/show.mkv"},
                 2,
                 "--jobs must be a whole number from 1 to 16, not '0'"},
        BadInput{{"--jobs", "17", "OUT/show.mkv"}, 2, "not '17'"},
        BadInput{{"--jobs", "2.5", "OUT/show.mkv"}, 2, "not '2.5'"},
        // Names as getopt_long takes them: any beginning of one name, and no value for one
        // that takes none.
        BadInput{{"--s", "5", "OUT/show.mkv"},
                 2,
                 "option --s is ambiguous: --seconds, --start, --size ("},
        BadInput{{"--sizes", "720p", "OUT/show.mkv"}, 2, "unknown option --sizes ("},
        BadInput{{"--help=1"}, 2, "--help takes no value"},
        BadInput{{"--version=1", "OUT/show.mkv"}, 2, "--version takes no value"},
        // The spans' own processes are given their frames otherwise: no option of a user's.
        BadInput{{"--span", "0:10", "OUT/span.mp4"}, 2, "unknown option --span ("},
        BadInput{{"--span"}, 2, "unknown option --span ("},
        // A name that says no kind of output, as ffmpeg refuses it.
        BadInput{{"--seconds", "0.05", "show"},
                 2,
                 "'show' has no extension: give show.mp4 or show.mkv, or show/ for a directory "
                 "of PNG frames"},
        BadInput{{".frames"}, 2, "'.frames' has no extension"},
        BadInput{{"/proc/show.mp4"},
                 1,
                 "cannot write in /proc: it is in the kernel's proc file system, where no file "
                 "can be made"},
        BadInput{{"OUT/missing/show.mkv"}, 1, "no directory"},
        BadInput{{"OUT/full/"}, 1, "is not empty"}, BadInput{{"OUT/full"}, 1, "is not empty"}));

struct GoodInput {
    std::vector<std::string> args;  // run in the test's directory, where old.mkv is a file
    std::string written;            // the name the capture has in it afterwards
    const char* codec;              // its video's, or "" for a directory of frames
};

class CaptureGoodInput : public testing::TestWithParam<GoodInput> {};

TEST_P(CaptureGoodInput, WritesTheOutputItNames) {
    const GoodInput& c = GetParam();
    ScratchDir dir;
    std::ofstream(dir / "old.mkv") << "an earlier file";
    CaptureCall call = capture_call(c.args);
    call.cwd = dir.path;
    const CaptureEnd end = run_capture(call);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.err, "");
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"old.mkv", c.written}));
    if (*c.codec == '\0') {
        EXPECT_TRUE(std::filesystem::exists(dir / (c.written + "/000000.png")));
    } else {
        EXPECT_EQ(stream_facts(dir / c.written, "v:0")["codec_name"], c.codec);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureGoodInput,
    testing::Values(GoodInput{{"--seconds", "0.05", "--", "-dash.mkv"}, "-dash.mkv", "ffv1"},
                    GoodInput{{"--seconds=0.05", "--", "--fps/"}, "--fps", ""},
                    // Beginnings of the names, and a decimal without its leading 0.
                    GoodInput{{"--sec", "0.05", "--j=1", "short.mkv"}, "short.mkv", "ffv1"},
                    GoodInput{{"--se=.05", "--st", "0.5", "start.mkv"}, "start.mkv", "ffv1"},
                    GoodInput{{"--seconds", "0.05", "--", "-frames/"}, "-frames", ""},
                    // An existing file is replaced, without a word.
                    GoodInput{{"old.mkv", "--seconds", "0.05"}, "old.mkv", "ffv1"},
                    // The most spans there may be, and the fewest.
                    GoodInput{{"--jobs=16", "--seconds", "0.3", "many.mkv"}, "many.mkv", "ffv1"},
                    GoodInput{{"--jobs", "1", "--seconds", "0.05", "one.mkv"}, "one.mkv", "ffv1"},
                    // The kinds in any case, as the usage promises, in one process and in
                    // spans.
                    GoodInput{{"--seconds", "0.05", "UPPER.MKV"}, "UPPER.MKV", "ffv1"},
                    GoodInput{{"--seconds", "0.05", "mixed.Mp4"}, "mixed.Mp4", "h264"},
                    GoodInput{{"--seconds", "0.05", "mixed.mP4"}, "mixed.mP4", "h264"},
                    GoodInput{{"--jobs=2", "--seconds", "0.3", "SPANS.MP4"}, "SPANS.MP4", "h264"},
                    GoodInput{{"--jobs=2", "--seconds", "0.3", "spans.mKv"}, "spans.mKv", "ffv1"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct InfoOption {
    std::vector<std::string> args;
    std::string shown;  // the beginning of what it prints on standard output
};

class CaptureInfo : public testing::TestWithParam<InfoOption> {};

TEST_P(CaptureInfo, IsPrintedOnStandardOutputAndNothingElseDone) {
    ScratchDir dir;
    CaptureCall call = capture_call(GetParam().args);
    call.cwd = dir.path;
    const CaptureEnd end = run_capture(call);
    EXPECT_EQ(end.how, exited_with(0));
    EXPECT_EQ(end.out.rfind(GetParam().shown, 0), 0u) << end.out;
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(dir.listing(), "");
}

const std::string version_line = std::string("capture (Vantrel - Tollmere) ") + DEMO_VERSION + "\n";

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureInfo,
    testing::Values(InfoOption{{"--version"}, version_line}, InfoOption{{"--vers"}, version_line},
                    InfoOption{{"--version", "show.avi"}, version_line},
                    InfoOption{{"-h"}, "usage: capture [--seconds N] "},
                    InfoOption{{"--help"}, "usage: capture [--seconds N] "},
                    InfoOption{{"--seconds", "5", "--he"}, "usage: capture [--seconds N] "}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The version capture prints is the package's, as its changelog names it.
TEST(CaptureVersion, IsThePackagesVersion) {
    std::ifstream changelog(std::string(SOURCE_DIR) + "/packaging/changelog");
    std::string first;
    std::getline(changelog, first);
    const std::size_t open = first.find('('), dash = first.rfind('-', first.find(')'));
    ASSERT_NE(open, std::string::npos) << first;
    ASSERT_NE(dash, std::string::npos) << first;
    EXPECT_EQ(first.substr(open + 1, dash - open - 1), DEMO_VERSION);
    const CaptureEnd end = run_capture(capture_call({"--version"}));
    EXPECT_EQ(end.out, version_line);
}

// A file system of 1 MiB mounted at DIR/small for the run, all but `left_kib` of it filled
// first when that is given, and what is left on it listed on standard output once capture
// has ended.
std::string on_small_disk(const ScratchDir& dir, const std::string& options, int left_kib = -1) {
    std::filesystem::create_directory(dir / "small");
    std::string small;
    small.append("'").append(dir / "small").append("'");
    std::string fill;
    if (left_kib >= 0)
        fill.append("head -c ")
            .append(std::to_string((1024 - left_kib) * 1024))
            .append(" /dev/zero > ")
            .append(small)
            .append("/.fill || exit 98; ");
    return "mount -t tmpfs -o " + options + " tmpfs " + small + " || exit 99; " + fill +
           "\"$@\"; s=$?; rm -f " + small + "/.fill; ls -A " + small + "; exit $s";
}

struct FullDiskCase {
    const char* name;
    const char* output;
    const char* spans;
    const char* seconds;
    int left_kib;  // room left on the disk as capture starts; -1: all of it (1 MiB)
};

class CaptureFullDisk : public testing::TestWithParam<FullDiskCase> {};

// The same words on every ffmpeg, whenever the disk fills: the file system's reason, of
// OUTPUT. A disk already full, or with room for the header alone, once gave ffmpeg's
// "Error initializing output stream 0:1 --" (5.1) or "Nothing was written into output file"
// (7.1), the reason a line before, or with 5.1 an .mkv cut short and status 0.
TEST_P(CaptureFullDisk, EndsItWithTheReasonOfOutputAndLeavesNothing) {
    const FullDiskCase& c = GetParam();
    ScratchDir dir;
    const std::string output = dir / (std::string("small/") + c.output);
    CaptureCall call = capture_call({"--jobs", c.spans, "--seconds", c.seconds, output});
    call.script = on_small_disk(dir, "size=1m", c.left_kib);
    const CaptureEnd end = run_capture(call);
    EXPECT_EQ(end.how, exited_with(1)) << end.err;
    // Said of OUTPUT, which the user named, not of the hidden temporary it is made under
    // nor of a span's file.
    expect_one_line(end.err, "capture: cannot write " + output + ": No space left on device\n");
    EXPECT_EQ(end.out, "");  // neither OUTPUT nor its temporary nor the spans' directory
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CaptureFullDisk,
    testing::Values(FullDiskCase{"FileFillingUp", "show.mkv", "1", "3", -1},
                    FullDiskCase{"Mp4FillingUp", "show.mp4", "1", "20", -1},
                    FullDiskCase{"DirectoryFillingUp", "frames/", "1", "3", -1},
                    FullDiskCase{"FileInSpansFillingUp", "show.mkv", "3", "3", -1},
                    FullDiskCase{"FileOnAFullDisk", "show.mkv", "1", "1", 0},
                    FullDiskCase{"Mp4OnAFullDisk", "show.mp4", "1", "1", 0},
                    FullDiskCase{"DirectoryOnAFullDisk", "frames/", "1", "1", 0},
                    FullDiskCase{"FileInSpansOnAFullDisk", "show.mkv", "3", "9", 0},
                    FullDiskCase{"FileWithRoomForItsHeader", "show.mkv", "1", "0.5", 4},
                    FullDiskCase{"Mp4WithRoomForItsHeader", "show.mp4", "1", "0.5", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureFaults, AReadOnlyDirectoryIsRefusedBeforeAnythingStarts) {
    ScratchDir dir;
    CaptureCall call = capture_call({"--seconds", "1", dir / "small/show.mp4"});
    call.script = on_small_disk(dir, "ro");
    const CaptureEnd end = run_capture(call);
    EXPECT_EQ(end.status, 1);
    expect_one_line(end.err, "cannot write in " + (dir / "small") + ": Read-only file system");
}

TEST(CaptureFaults, WithoutFfmpegItSaysSo) {
    ScratchDir dir;
    CaptureCall call = capture_call({"--seconds", "1", dir / "show.mkv"});
    call.env = {{"PATH", dir / "empty"}};
    const CaptureEnd end = run_capture(call);
    EXPECT_EQ(end.status, 1);
    expect_one_line(end.err, "cannot run ffmpeg: No such file or directory");
    EXPECT_EQ(dir.listing(), "");
}

// Waits until capture has started its helpers and written some of the output's temporary.
// Emulated on a busy machine that takes up to a minute; the wait ends well inside the
// test's own time-out of two.
std::vector<ChildProcess> helpers_once_writing(pid_t capture, const ScratchDir& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (std::chrono::steady_clock::now() < deadline) {
        std::uintmax_t bytes = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            if (e.is_regular_file()) bytes += e.file_size();
        if (bytes > 100000) return children_of(capture);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

pid_t helper_named(const std::vector<ChildProcess>& helpers, const std::string& name) {
    for (const ChildProcess& helper : helpers)
        if (helper.name == name) return helper.pid;
    return -1;
}

// Capture's ffmpeg, or with spans the ffmpeg of the process drawing one of them.
class CaptureFfmpegDying : public testing::TestWithParam<const char*> {};

TEST_P(CaptureFfmpegDying, MidwayEndsItAndLeavesNothing) {
    const bool spans = std::string(GetParam()) != "1";
    if (spans && capture_is_emulated()) GTEST_SKIP() << "an emulated capture draws in one process";
    ScratchDir dir;
    RunningCapture run =
        start_capture(capture_call({"--jobs", GetParam(), "--seconds", "60", dir / "show.mkv"}));
    std::vector<ChildProcess> helpers;
    pid_t ffmpeg = -1;
    if (!spans) {
        helpers = helpers_once_writing(run.pid, dir);
        ffmpeg = helper_named(helpers, "ffmpeg");
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
        while (ffmpeg < 0 && std::chrono::steady_clock::now() < deadline) {
            helpers = children_of(run.pid);
            for (const ChildProcess& span : helpers)
                if (span.name == "capture") ffmpeg = helper_named(children_of(span.pid), "ffmpeg");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_GT(ffmpeg, 0);
    kill(ffmpeg, SIGKILL);
    const CaptureEnd end = wait_capture(&run);
    EXPECT_EQ(end.status, 1);
    expect_one_line(end.err, "ffmpeg was ended by signal 9");
    EXPECT_EQ(dir.listing(), "");
    for (const ChildProcess& helper : helpers)
        EXPECT_FALSE(process_exists(helper.pid)) << helper.name << " is left running";
}

INSTANTIATE_TEST_SUITE_P(Spans, CaptureFfmpegDying, testing::Values("1", "3"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "OneProcess" : "InSpans");
                         });

// Ctrl-C, a hang-up and a termination request midway: each ends capture as a death by the
// signal once it has cleaned up, its line said, its helpers gone and nothing written.
struct StopSignal {
    const char* name;
    int signal_number;
    bool to_job;  // to the whole foreground job, as a terminal sends it; else to capture alone
};

class CaptureStopped : public testing::TestWithParam<StopSignal> {};

TEST_P(CaptureStopped, MidwayDiesOfTheSignalAndTakesItsHelpersAlong) {
    const StopSignal& c = GetParam();
    ScratchDir dir;
    RunningCapture run = start_capture(
        capture_call_without_display({"--jobs", "1", "--seconds", "60", dir / "show.mp4"}));
    const auto helpers = helpers_once_writing(run.pid, dir);
    const pid_t ffmpeg = helper_named(helpers, "ffmpeg");
    const pid_t xvfb = helper_named(helpers, "Xvfb");
    ASSERT_GT(ffmpeg, 0);
    ASSERT_GT(xvfb, 0);
    kill(c.to_job ? -run.pid : run.pid, c.signal_number);
    const CaptureEnd end = wait_capture(&run);
    EXPECT_EQ(end.how, killed_by(c.signal_number));
    expect_one_line(end.err, std::string("interrupted by ") + c.name + "; " + (dir / "show.mp4") +
                                 " was not written");
    EXPECT_EQ(dir.listing(), "");
    EXPECT_FALSE(process_exists(ffmpeg));
    EXPECT_FALSE(process_exists(xvfb));
}

INSTANTIATE_TEST_SUITE_P(Signals, CaptureStopped,
                         testing::Values(StopSignal{"SIGINT", SIGINT, true},
                                         StopSignal{"SIGHUP", SIGHUP, true},
                                         StopSignal{"SIGTERM", SIGTERM, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What script(1) copies of capture run on a terminal of its own; without one capture is
// quiet (the container tests).
std::string shown_on_a_terminal(const std::string& options, const std::string& output,
                                const std::string& program = "") {
    std::vector<std::string> words = capture_command();
    if (!program.empty()) words.back() = program;
    std::string command;
    for (const std::string& word : words) command += word + " ";
    return command_output("script -qefc \"" + command + options + " '" + output + "'\" /dev/null");
}

TEST(CaptureProgress, ShowsFramesSpeedAndTimeLeftOnATerminal) {
    ScratchDir dir;
    const std::string shown = shown_on_a_terminal("--seconds 1 --fps 30", dir / "p.mkv");
    EXPECT_NE(shown.find("\rcapture: frame 30 of 30, "), std::string::npos) << shown;
    EXPECT_NE(shown.find("x real time, 0:00 left"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("before the start"), std::string::npos) << shown;
    EXPECT_TRUE(std::filesystem::exists(dir / "p.mkv"));
}

TEST(CaptureProgress, ShowsTheFramesBeforeTheStartOnALineOfTheirOwn) {
    ScratchDir dir;
    const std::string shown =
        shown_on_a_terminal("--start 2 --seconds 0.5 --fps 30", dir / "p.mkv");
    const std::size_t lead_in = shown.find("\rcapture: before the start, frame 60 of 60, ");
    const std::size_t capture = shown.find("\rcapture: frame 15 of 15, ");
    ASSERT_NE(lead_in, std::string::npos) << shown;
    ASSERT_NE(capture, std::string::npos) << shown;
    // The lead-in's last count ends its line before the frames that are written begin.
    const std::size_t end_of_lead_in = shown.find('\n', lead_in);
    EXPECT_LT(end_of_lead_in, shown.find("\rcapture: frame "));
    EXPECT_LT(shown.find("x real time, 0:00 left", lead_in), end_of_lead_in) << shown;
    EXPECT_TRUE(std::filesystem::exists(dir / "p.mkv"));
}
}  // namespace

namespace {
// Installed, capture is vantrel-tollmere-capture: it speaks of itself by the name it was run
// as wherever it names itself, so that the hint a user copies runs it.
struct NameCase {
    const char* name;
    std::vector<std::string> args;  // "OUT" stands for a path in the test's directory
    std::string begins;             // what its words (standard error, else output) begin with
    bool small_disk = false;        // OUT/small a disk of 1 MiB (on_small_disk)
};

class CaptureName : public testing::TestWithParam<NameCase> {};

const std::string installed = "vantrel-tollmere-capture";

TEST_P(CaptureName, IsTheOneItWasRunAsWhereverItSpeaksOfItself) {
    const NameCase& c = GetParam();
    ScratchDir dir;
    std::filesystem::create_symlink(CAPTURE_BINARY, dir / installed);
    std::string said;
    if (c.args.empty()) {
        // The progress line, on a terminal.
        said = shown_on_a_terminal("--seconds 0.5 --fps 30", dir / "p.mkv", dir / installed);
    } else {
        CaptureCall call = capture_call(with_output(c.args, dir));
        call.program = dir / installed;
        if (c.small_disk) call.script = on_small_disk(dir, "size=1m");
        const CaptureEnd end = run_capture(call);
        said = end.err.empty() ? end.out : end.err;
    }
    EXPECT_EQ(said.rfind(c.begins, 0), 0u) << said;
    // No other name: with every mention of the installed one gone (and of the test's
    // directory, whose name has the word too), "capture" is nowhere.
    std::string rest = said;
    for (const std::string& known : {dir.path.string(), installed})
        for (std::size_t at; (at = rest.find(known)) != std::string::npos;)
            rest.erase(at, known.size());
    EXPECT_EQ(rest.find("capture"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureName,
    testing::Values(
        NameCase{"Usage", {"--help"}, "usage: " + installed + " [--seconds N]"},
        NameCase{"Version", {"--version"}, installed + " (Vantrel - Tollmere) " + DEMO_VERSION},
        NameCase{"BadOption", {"--frames", "9", "OUT/a.mkv"}, installed + ": unknown option"},
        NameCase{"BadKind", {"OUT/a.avi"}, installed + ": unknown kind of output"},
        NameCase{"Failure", {"OUT/missing/a.mkv"}, installed + ": no directory "},
        // A span's process says it first, in its own name, which its runner's replaces.
        NameCase{"FailedSpan",
                 {"--jobs", "3", "--seconds", "3", "OUT/small/a.mkv"},
                 installed + ": cannot write ",
                 true},
        NameCase{"Progress", {}, "\r" + installed + ": frame "}),
    [](const auto& info) { return std::string(info.param.name); });

// The usage's lines are laid out under the name, however long it is.
TEST(CaptureName, LaysTheUsageOutUnderIt) {
    ScratchDir dir;
    std::filesystem::create_symlink(CAPTURE_BINARY, dir / installed);
    CaptureCall call = capture_call({"--help"});
    call.program = dir / installed;
    const std::string usage = run_capture(call).out;
    const std::string indent(std::string("usage: ").size() + installed.size(), ' ');
    EXPECT_NE(usage.find("\n" + indent + " [--size WxH|"), std::string::npos) << usage;
    EXPECT_NE(usage.find("\n" + indent + " [--] OUTPUT.mp4"), std::string::npos) << usage;
    EXPECT_NE(usage.find("\n       " + installed + " -h|--help|--version\n"), std::string::npos)
        << usage;
    for (std::size_t at = 0, end; (end = usage.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_LE(end - at, 80u) << usage.substr(at, end - at);
}
// The man page is of the installed program: whatever it sets in bold (a command, an example,
// what --version prints) names it so, as a user types it. Its prose may speak of a capture.
TEST(CaptureName, IsTheInstalledOneInTheManPagesCommands) {
    std::ifstream page(std::string(SOURCE_DIR) + "/packaging/capture.1");
    ASSERT_TRUE(page) << "no packaging/capture.1";
    int commands = 0;
    for (std::string line; std::getline(page, line);) {
        if (line.empty() || line[0] != '.') continue;
        for (std::size_t at = line.find("capture"); at != std::string::npos;
             at = line.find("capture", at + 1)) {
            const bool installed_name =
                at >= 17 && line.compare(at - 17, 17, "vantrel-tollmere-") == 0;
            EXPECT_TRUE(installed_name) << line;
            commands += installed_name;
        }
    }
    EXPECT_GE(commands, 8);  // the synopsis, the examples, --version's line and the hint
    // And --version's line is the one the installed program prints.
    ScratchDir dir;
    std::filesystem::create_symlink(CAPTURE_BINARY, dir / installed);
    CaptureCall call = capture_call({"--version"});
    call.program = dir / installed;
    const std::string version = run_capture(call).out;
    std::ifstream again(std::string(SOURCE_DIR) + "/packaging/capture.1");
    const std::string text((std::istreambuf_iterator<char>(again)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(".RB \\(lq \"" + version.substr(0, version.size() - 1) + "\" \\(rq,"),
              std::string::npos)
        << version;
}
}  // namespace
