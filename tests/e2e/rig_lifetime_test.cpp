// A test that is killed outright, as ctest kills one at its time-out (SIGKILL, which no
// destructor outlives), leaves nothing of its desktop running: not the show, not a server,
// not the window manager or compositor, not a bus.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop.h"
#include "pause.h"
#include "processes.h"
#include "show_run.h"

namespace {
// session.sh starts the rig's own sound servers from here; set before any desktop starts.
const bool rig_programs_known =
    setenv("RIG_PROGRAMS", RIG_PROGRAMS, 1) == 0 && setenv("RIG_LAUNCHER", RIG_LAUNCHER, 1) == 0;

struct KilledDesktop {
    const char* name;
    const char* rig;
    const char* options;
    bool freeze_sound;                 // the PulseAudio daemon stopped with SIGSTOP first
    std::vector<std::string> servers;  // command names that must be among what it started
};

void PrintTo(const KilledDesktop& d, std::ostream* out) { *out << d.name; }

struct Started {
    pid_t pid;
    std::string name;
    unsigned long long start_time;
};

// pgrep's pattern for what names `dir` on its command line, written so that the shell
// running pgrep, whose own command line holds the pattern, is not among them.
std::string on_command_line(const std::string& dir) { return dir + "[/]"; }

// What the desktop in `dir` runs, as three ways of finding it would: below the test that
// started it, in the rig's pid files, and by DIR on the command line.
std::map<pid_t, Started> rig_processes(pid_t test, const std::string& dir) {
    std::map<pid_t, Started> found;
    const auto add = [&found](pid_t pid, const std::string& name) {
        if (pid > 0 && !process_ended(pid))
            found.emplace(pid, Started{pid, name, start_time_of(pid)});
    };
    for (const ChildProcess& p : descendants_of(test)) add(p.pid, p.name);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string file = entry.path().string();
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".pid") != 0) continue;
        std::ifstream in(file);
        pid_t pid = 0;
        if (in >> pid) add(pid, entry.path().stem().string());
    }
    std::istringstream pgrep(command_output("pgrep -f -- '" + on_command_line(dir) + "'"));
    for (pid_t pid = 0; pgrep >> pid;) add(pid, "pgrep");
    return found;
}

// Those of `started` still running: the same process, by its start time, not yet ended.
std::vector<Started> still_running(const std::map<pid_t, Started>& started) {
    std::vector<Started> left;
    for (const auto& [pid, p] : started)
        if (!process_ended(pid) && start_time_of(pid) == p.start_time) left.push_back(p);
    return left;
}

class KilledTest : public testing::TestWithParam<KilledDesktop> {};

TEST_P(KilledTest, LeavesNothingOfItsDesktopRunning) {
    ASSERT_TRUE(rig_programs_known);
    const KilledDesktop& c = GetParam();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The test to be killed: a desktop and the show on it, as any other test starts them.
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(report[0]);
        ShowRun run(c.options, true, c.rig);
        run.window();
        if (c.freeze_sound) rig_command(run.desktop(), "freeze-sound");
        const std::string line = run.desktop().dir + " " + std::to_string(run.show().pid) + "\n";
        if (write(report[1], line.data(), line.size()) < 0) _exit(1);
        for (;;) pause();
    }
    close(report[1]);
    std::string line;
    char ch = 0;
    while (read(report[0], &ch, 1) == 1 && ch != '\n') line += ch;
    close(report[0]);
    std::istringstream fields(line);
    std::string dir;
    pid_t show = -1;
    fields >> dir >> show;
    ASSERT_FALSE(dir.empty()) << "the test to be killed started no desktop";

    const std::map<pid_t, Started> started = rig_processes(test, dir);
    std::set<std::string> names;
    for (const auto& [pid, p] : started) names.insert(p.name);
    for (const std::string& server : c.servers)
        EXPECT_TRUE(names.count(server)) << "no " << server << " started, or not below the test";
    EXPECT_GT(show, 0);
    EXPECT_TRUE(started.count(show)) << "the show is not below the test";

    kill(test, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(test, &status, 0), test);
    ASSERT_EQ(process_end(status), killed_by(SIGKILL));

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kGiveUpAfter);
    std::vector<Started> left = still_running(started);
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        pause_for(0.05);
        left = still_running(started);
    }
    for (const Started& p : left)
        ADD_FAILURE() << p.name << " (" << p.pid << ") still runs after its test was killed";
    EXPECT_EQ(command_output("pgrep -a -f -- '" + on_command_line(dir) + "'"), "");

    // Whatever a failure left is not left to the next test.
    for (const Started& p : still_running(started)) kill(p.pid, SIGKILL);
    std::system((std::string(c.rig) + " down " + dir + " >/dev/null 2>&1; rm -rf " + dir).c_str());
}

// Each kind of server the rig starts, on the X11 and the Wayland desktops: Xorg and Xvfb,
// the window managers with the buses of their own, PulseAudio (also frozen, when it takes
// no signal but SIGKILL), PipeWire with its session manager, the rig's slow proxy, and the
// compositors' trees, sway's run as a user of its own.
INSTANTIATE_TEST_SUITE_P(
    Desktops, KilledTest,
    testing::Values(
        KilledDesktop{"XorgMutterSlowSound",
                      RIG_SESSION,
                      "--xorg --second-monitor 1920x1080 --wm mutter --slow-sound 0.5",
                      false,
                      {"Xorg", "mutter", "dbus-daemon", "pulseaudio"}},
        KilledDesktop{
            "XvfbXfwm4PipeWire",
            RIG_SESSION,
            "--wm xfwm4 --pipewire",
            false,
            {"Xvfb", "xfwm4", "dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse"}},
        KilledDesktop{
            "XvfbI3FrozenPulseAudio", RIG_SESSION, "--wm i3", true, {"Xvfb", "i3", "pulseaudio"}},
        KilledDesktop{
            "Sway", RIG_COMPOSITOR, "--compositor sway", false, {"sway", "Xwayland", "pulseaudio"}},
        KilledDesktop{"GnomeWayland",
                      RIG_COMPOSITOR,
                      "--compositor mutter",
                      false,
                      {"mutter", "Xwayland", "dbus-daemon", "pulseaudio"}}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
