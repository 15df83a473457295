// A stop signal at each stage of a capture, start-up stuck or not: once it has cleaned up, it
// dies of the signal (not an exit with 128 + the signal, after which a shell would go on with
// its script), with one line and nothing left of the output or of the helper programs; and a
// shell running captures in a loop is stopped by a Ctrl-C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "capture_process.h"
#include "command.h"
#include "process_end.h"
#include "processes.h"
#include "scratch_dir.h"

namespace {
enum Stage {
    private_display_silent,  // a private X server that never says which display it is
    display_silent,          // DISPLAY at a server that takes the connection and never answers
    lead_in,                 // drawing the frames before --start
    writing,                 // frames going to ffmpeg
    finishing,               // all frames given, waiting for ffmpeg to end
    spans_drawing,           // processes of capture's own drawing spans of the frames
    spans_finishing,         // their frames given, their ffmpegs never ending
};

struct StopCase {
    Stage stage;
    int signal;
};

std::string stage_name(Stage stage) {
    switch (stage) {
    case private_display_silent:
        return "PrivateDisplaySilent";
    case display_silent:
        return "DisplaySilent";
    case lead_in:
        return "LeadIn";
    case writing:
        return "Writing";
    case finishing:
        return "Finishing";
    case spans_drawing:
        return "SpansDrawing";
    case spans_finishing:
        return "SpansFinishing";
    }
    return "";
}

std::string signal_name(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

using Clock = std::chrono::steady_clock;

// Polls `reached` every 20 ms for up to a minute.
template <typename F>
bool wait_until(F reached) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        if (reached()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// An X server that listens on TCP (display 127.0.0.1:N), takes connections and never
// answers them.
struct SilentXServer {
    int listener = -1;
    int number = -1;
    int connection = -1;
    SilentXServer() {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int n = 100; n < 1000 && number < 0; ++n) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
            if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                number = n;
        }
        listen(listener, 4);
    }
    ~SilentXServer() {
        if (connection >= 0) close(connection);
        close(listener);
    }
    bool wait_for_client() {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 60000) != 1) return false;
        connection = accept(listener, nullptr, nullptr);
        return connection >= 0;
    }
};

long main_thread_ticks(pid_t pid) {
    for (const ShowThread& t : threads_of(pid))
        if (t.tid == pid) return t.cpu_ticks;
    return -1;
}

bool has_gl_threads(pid_t pid) {
    for (const ShowThread& t : threads_of(pid))
        if (t.name.rfind("llvmpipe-", 0) == 0) return true;
    return false;
}

std::uintmax_t bytes_in(const ScratchDir& dir) {
    std::uintmax_t bytes = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path))
        if (e.is_regular_file()) bytes += e.file_size();
    return bytes;
}

// Capture's helpers and theirs: the processes drawing spans run an ffmpeg each.
std::vector<ChildProcess> descendants_of(pid_t pid) {
    std::vector<ChildProcess> all = children_of(pid);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (const ChildProcess& child : children_of(all[i].pid)) all.push_back(child);
    return all;
}

// Every ffmpeg has written its file and gone on to sleep (none is still an ffmpeg, whose
// end the script would not wait for).
bool ffmpegs_all_asleep(pid_t pid) {
    bool asleep = false;
    for (const ChildProcess& p : descendants_of(pid)) {
        if (p.name == "ffmpeg") return false;
        asleep = asleep || p.name == "sleep";
    }
    return asleep;
}

// An ffmpeg that writes its file and then never ends, first in PATH.
std::string hanging_ffmpeg(const ScratchDir& tools) {
    std::string ffmpeg = command_output("command -v ffmpeg");
    while (!ffmpeg.empty() && ffmpeg.back() == '\n') ffmpeg.pop_back();
    if (ffmpeg.empty()) return {};
    std::ofstream(tools / "ffmpeg")
        << "#!/bin/sh\n'" << ffmpeg << "' \"$@\" || exit $?\nexec sleep 600\n";
    std::filesystem::permissions(tools / "ffmpeg", std::filesystem::perms::owner_all);
    return tools.path.string() + ":" + std::getenv("PATH");
}

class CaptureStop : public testing::TestWithParam<StopCase> {};

TEST_P(CaptureStop, DiesOfTheSignalWithOneLineAndNothingLeft) {
    const StopCase c = GetParam();
    ScratchDir dir, tools;
    const std::string output = dir / "show.mkv";
    SilentXServer silent_x;
    // The stages of one process, and those of a capture in three spans.
    const char* spans = c.stage == spans_drawing || c.stage == spans_finishing ? "3" : "1";
    CaptureCall call;
    switch (c.stage) {
    case private_display_silent: {
        std::ofstream(tools / "Xvfb") << "#!/bin/sh\nexec sleep 600\n";
        std::filesystem::permissions(tools / "Xvfb", std::filesystem::perms::owner_all);
        call = capture_call_without_display({"--seconds", "1", output});
        call.env = {{"PATH", tools.path.string() + ":" + std::getenv("PATH")}};
        break;
    }
    case display_silent:
        ASSERT_GE(silent_x.number, 0);
        call = capture_call({"--seconds", "1", output});
        call.env = {{"DISPLAY", "127.0.0.1:" + std::to_string(silent_x.number)}};
        break;
    case lead_in:
        // An hour in: minutes of frames drawn before the first one is written.
        call = capture_call({"--start", "3600", "--seconds", "1", output});
        break;
    case writing:
    case spans_drawing:
        call = capture_call({"--jobs", spans, "--seconds", "60", output});
        break;
    case finishing:
    case spans_finishing: {
        const std::string path = hanging_ffmpeg(tools);
        ASSERT_FALSE(path.empty());
        call = capture_call({"--jobs", spans, "--seconds", "0.2", output});
        call.env = {{"PATH", path}};
        break;
    }
    }
    RunningCapture run = start_capture(call);
    bool reached = false;
    switch (c.stage) {
    case private_display_silent:
        reached = wait_until([&] {
            for (const ChildProcess& child : children_of(run.pid))
                if (child.name == "sleep") return true;
            return false;
        });
        break;
    case display_silent:
        reached = silent_x.wait_for_client();
        break;
    case lead_in: {
        // The GL context's threads exist, and the main thread goes on working: drawing.
        long ticks = -1;
        reached = wait_until([&] {
            if (ticks < 0 && has_gl_threads(run.pid)) ticks = main_thread_ticks(run.pid);
            return ticks >= 0 && main_thread_ticks(run.pid) > ticks + 20;
        });
        EXPECT_EQ(bytes_in(dir), 0u);  // nothing written yet: still before the start
        break;
    }
    case writing:
    case spans_drawing:  // into the spans' files, in a directory beside the output
        reached = wait_until([&] { return bytes_in(dir) > 100000; });
        break;
    case finishing:
    case spans_finishing:
        reached = wait_until([&] { return ffmpegs_all_asleep(run.pid); });
        break;
    }
    const std::vector<ChildProcess> helpers = descendants_of(run.pid);
    EXPECT_TRUE(reached) << "capture did not reach the stage";
    EXPECT_FALSE(helpers.empty());
    // Ctrl-C and a hang-up reach the terminal's whole job; kill(1) the process alone.
    kill(c.signal == SIGTERM ? run.pid : -run.pid, c.signal);
    // Far less than the private X server's 15 s start-up time-out, far more than a second.
    const CaptureEnd end = wait_capture(&run, 12);
    EXPECT_EQ(end.how, killed_by(c.signal));
    EXPECT_EQ(end.err, "capture: interrupted by " + signal_name(c.signal) + "; " + output +
                           " was not written\n");
    EXPECT_EQ(dir.listing(), "");
    for (const ChildProcess& helper : helpers)
        EXPECT_FALSE(process_exists(helper.pid)) << helper.name << " is left running";
}

std::vector<StopCase> every_stage_and_signal() {
    std::vector<StopCase> cases;
    for (Stage stage : {private_display_silent, display_silent, lead_in, writing, finishing,
                        spans_drawing, spans_finishing})
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) cases.push_back({stage, signal});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stages, CaptureStop, testing::ValuesIn(every_stage_and_signal()),
                         [](const auto& info) {
                             return stage_name(info.param.stage) +
                                    signal_name(info.param.signal).substr(3);
                         });

// A shell loop of captures, `for i in 1 2; do capture ... loop$i.mkv; done`, as a user runs
// one at a terminal: a Ctrl-C (SIGINT to the loop's whole job) during the first capture
// stops the loop. The shell goes on with the next command when capture exits, even with
// 130; it stops when capture dies of the signal.
class CaptureLoop : public testing::TestWithParam<const char*> {};

TEST_P(CaptureLoop, StopsAtACtrlC) {
    ScratchDir dir, logs;
    std::string capture;
    for (const std::string& word : capture_command()) capture += "'" + word + "' ";
    const std::string script =
        "for i in 1 2; do " + capture +
        "--jobs 1 --seconds 60 \"$1/loop$i.mkv\"; done; echo the loop went on";
    const std::string shell = GetParam();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int out = open((logs / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((logs / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        execlp(shell.c_str(), shell.c_str(), "-c", script.c_str(), "capture-loop", dir.path.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    setpgid(pid, pid);
    // The first capture is writing its file.
    EXPECT_TRUE(wait_until([&] { return bytes_in(dir) > 100000; })) << "no capture began";
    kill(-pid, SIGINT);
    // Ended, or gone on to the second capture, which would take a minute.
    int status = 0;
    bool ended = false;
    const bool decided = wait_until([&] {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        return ended || dir.listing().find("loop2") != std::string::npos;
    });
    if (!ended) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(decided);
    EXPECT_TRUE(ended) << "the loop went on to the second capture";
    EXPECT_EQ(process_end(status), killed_by(SIGINT));
    EXPECT_EQ(command_output("cat '" + (logs / "out") + "'"), "");
    EXPECT_EQ(command_output("cat '" + (logs / "err") + "'"),
              "capture: interrupted by SIGINT; " + (dir / "loop1.mkv") + " was not written\n");
    EXPECT_EQ(dir.listing(), "");
}

INSTANTIATE_TEST_SUITE_P(Shells, CaptureLoop, testing::Values("sh", "bash"),
                         [](const auto& info) { return std::string(info.param); });
}  // namespace
