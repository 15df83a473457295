/*
 * Starts a rig and the show on it, then observes both through shell commands. start_desktop sorts
 * the rig's variables into a Desktop, and env_prefix turns them back into the words of an env
 * command, which launch_show and run_on share, so the show and the X tools meet on the same
 * display. launch_show hands back a pid and an output file for wait_for_exit, find_show_window and
 * printed_by to work from. Waits poll against a steady-clock deadline, so changes to the system
 * time do not affect them.
 */
#include "desktop.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {
// The -u options come first because env takes its options before any NAME=VALUE word. With display
// ":7", no sound server and dir "/tmp/d" the result is "env DISPLAY=:7
// PULSE_SERVER=unix:/tmp/d/nobody.socket ", the last space letting a command follow directly.
std::string env_prefix(const Desktop& d, const std::vector<std::string>& unset = {}) {
    std::string s = "env";
    for (const std::string& name : unset) s += " -u " + name;
    s += d.display.empty() ? " -u DISPLAY" : " DISPLAY=" + d.display;
    // Left unset, PULSE_SERVER would let libpulse look for a default server of the user's own.
    s += " PULSE_SERVER=" +
         (d.pulse_server.empty() ? "unix:" + d.dir + "/nobody.socket" : d.pulse_server);
    if (!d.session.empty()) s += " " + d.session;
    return s + " ";
}
}  // namespace

Desktop start_desktop(const std::string& options, const std::string& rig_script) {
    Desktop d;
    const Rig rig = start_rig(options, rig_script);
    d.dir = rig.dir;
    d.rig = rig.script;
    d.kept = rig.kept;
    d.display = rig_value(rig, "DISPLAY");
    d.pulse_server = rig_value(rig, "PULSE_SERVER");
    // The rest is what the desktop's login gives its programs.
    for (const auto& [name, value] : rig.env)
        if (name != "DISPLAY" && name != "PULSE_SERVER")
            d.session += (d.session.empty() ? "" : " ") + name + "=" + value;
    return d;
}

bool stop_desktop(const Desktop& d) {
    Rig rig{d.dir, d.rig, {}, d.kept};
    return stop_rig(rig);
}

ShowProcess launch_show(const Desktop& d, const ShowLaunch& how) {
    ShowProcess show;
    show.output = d.dir + "/show.out";
    // The launch's own words follow the session's, so for a name given twice env keeps the
    // launch's value.
    const std::string command = env_prefix(d, how.unset) + how.environment + " " + DEMO_BINARY;
    const pid_t test = getpid();
    show.pid = fork();
    if (show.pid == 0) {
        // A test killed (by ctest's time-out) must not leave a show running on its own.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; one that died between fork
        // and prctl shows as a changed parent pid.
        if (getppid() != test) _exit(127);
        // An ignored signal stays ignored across exec, which is all nohup does to SIGHUP.
        for (const int signal_number : how.ignored) signal(signal_number, SIG_IGN);
        std::freopen(show.output.c_str(), "w", stdout);
        // Sharing one open file gives both streams one offset, so neither overwrites the other.
        dup2(fileno(stdout), 2);
        // Through exec, the shell and then env are replaced in the same process, so show.pid is
        // the show's own pid for signals, waiting and the window search.
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return show;
}

ProcessEnd wait_for_exit(const ShowProcess& show, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // Zero means still running. A match also reaps the child, so a show can be waited for only
        // once.
        if (waitpid(show.pid, &status, WNOHANG) == show.pid) return process_end(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(show.pid, SIGKILL);
    waitpid(show.pid, &status, 0);
    return {};
}

std::string preload_environment(const std::string& library) {
    std::string preload = library;
#if defined(__SANITIZE_ADDRESS__)
    // This test program is linked with the same runtime: where it lies is in its own maps.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        // The columns before the path hold no slash, so the first one starts it: a line ending in
        // "/usr/lib/libasan.so.8" gives "/usr/lib/libasan.so.8:" and then the library.
        if (path != std::string::npos && line.find("/libasan.so", path) != std::string::npos) {
            preload = line.substr(path) + ":" + library;
            break;
        }
    }
#endif
    return "LD_PRELOAD=" + preload;
}

std::string printed_by(const ShowProcess& show) {
    std::ifstream f(show.output);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The command stands in single quotes, so it may hold double quotes and pipes but no single quote
// of its own.
std::string run_on(const Desktop& d, const std::string& command) {
    return command_output(env_prefix(d) + "sh -c '" + command + "' 2>/dev/null");
}

std::string find_show_window(const Desktop& d, pid_t show, double seconds) {
    // The show's window by its title and the show's own pid (_NET_WM_PID, which GLFW sets):
    // a window manager may title other windows alike, as mutter 48's frames for X11
    // windows (its mutter-x11-frames client's) are.
    const std::string search = "xdotool search --all --onlyvisible --pid " + std::to_string(show) +
                               " --name \"^Vantrel - Tollmere$\"";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string id = run_on(d, search);
        // xdotool prints one id a line; the first is taken.
        if (!id.empty()) return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

Screenshot::Pixel Screenshot::at(int x, int y) const {
    // For a picture 1024 wide, (2, 1) starts at byte (1024 + 2) * 3 = 3078. The point must lie
    // inside the picture.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Screenshot take_screenshot(const Desktop& d, const std::string& window) {
    Screenshot shot;
    const std::string ppm = run_on(d, "xwd " + (window.empty() ? "-root" : "-id " + window) +
                                          " -silent | convert xwd:- -depth 8 ppm:-");
    std::istringstream in(ppm);
    // Header fields, past the comments convert puts between them.
    auto field = [&in]() {
        std::string token;
        while (in >> token && token[0] == '#') std::getline(in, token);
        return token;
    };
    const std::string magic = field();
    shot.width = std::atoi(field().c_str());
    shot.height = std::atoi(field().c_str());
    const int maxval = std::atoi(field().c_str());
    // Exactly one whitespace byte ends the header; skipping more could swallow pixel bytes that
    // look like whitespace.
    in.get();
    // A failed command leaves no magic, so the caller gets a picture of width 0.
    if (magic != "P6" || maxval != 255) return {};
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()),
            static_cast<std::streamsize>(shot.rgb.size()));
    return shot;
}

std::string rig_command(const Desktop& d, const std::string& command) {
    std::string out = command_output(d.rig + " " + command + " " + d.dir + " 2>&1");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string screen_mode(const Desktop& d) { return rig_command(d, "screen-mode"); }

bool wait_for_screen_mode(const Desktop& d, const std::string& mode, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The mode is read before the deadline is checked, so even a wait of zero seconds looks once.
    while (screen_mode(d) != mode) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
