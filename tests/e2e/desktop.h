#pragma once
// The real `demo` binary on a private desktop of its own, looked at with real X clients.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "kept_rig.h"
#include "process_end.h"
#include "rgb.h"
#include "rig.h"

// How long a test waits for what the show or the rig will do in a time the design does not
// bound: a window to be mapped, a frame to be drawn, a geometry, a key to arrive. A loaded
// machine can take any time for these (start-up alone over 15 s, the window over 30 s at a
// load of 55 on 15 cores), so every such wait ends as soon as its event is seen, and gives
// up only so that a show that never gets there fails with a message before ctest's own
// time-out (180 s a test) stops it without one.
inline constexpr double kGiveUpAfter = 90.0;

struct Desktop {
    std::string dir;
    std::string display;       // ":N", empty without an X server
    std::string pulse_server;  // empty without a sound server
    std::string rig;           // the rig script that started it and stops it
    KeptRig kept;              // what its servers run under, to end with the test
    // The rest of what the desktop's login gives its programs ("NAME=VALUE ..."): on a
    // Wayland desktop XDG_SESSION_TYPE, WAYLAND_DISPLAY and XDG_RUNTIME_DIR, as GNOME's
    // and KDE's logins set them.
    std::string session;
};

// Options as tests/rig/session.sh takes them ("--size 800x600", "--no-glx", "--no-pulse"),
// or as another rig script does (tests/rig/compositor.sh, for the Wayland desktops): a rig
// (rig.h), whose servers end with the test's process, however that ends; call it, and
// launch_show, from the thread that runs the test.
Desktop start_desktop(const std::string& options = "", const std::string& rig = RIG_SESSION);
// False when down found the rig's programs still running or the screen left in another
// mode than it started in; down says which on standard error.
bool stop_desktop(const Desktop& desktop);

struct ShowProcess {
    pid_t pid = -1;
    std::string output;  // file receiving everything the show writes to stdout and stderr
};

// What a test changes about the show's start, beyond the desktop.
struct ShowLaunch {
    ShowLaunch(std::string environment_words = "", std::vector<int> ignored_signals = {},
               std::vector<std::string> unset_variables = {})
        : environment(std::move(environment_words)),
          ignored(std::move(ignored_signals)),
          unset(std::move(unset_variables)) {}
    std::string environment;         // "NAME=VALUE ...", added to the show's environment
    std::vector<int> ignored;        // signals the show starts with ignored, as under nohup
    std::vector<std::string> unset;  // variables taken out of the show's environment
};

// Starts the show with the desktop's DISPLAY, PULSE_SERVER and session variables (to be
// killed should the test's process end before it does); an empty display leaves
// DISPLAY unset, an empty sound server points PULSE_SERVER at a socket nobody serves.
// The show's environment beyond them ("NAME=VALUE ...") is given to the show alone, not to
// the shell that starts it (which, under an emulator, is of another architecture than a
// preloaded probe).
ShowProcess launch_show(const Desktop& desktop, const ShowLaunch& how = {});
// How the show ended; still running when it has not after `seconds` (it is then killed).
ProcessEnd wait_for_exit(const ShowProcess& show, double seconds);
// The environment that preloads `library` into the show. A sanitized build's runtime must
// come first among the libraries loaded, so it is preloaded ahead of the probe.
std::string preload_environment(const std::string& library);
// Everything the show wrote to its stdout and stderr so far.
std::string printed_by(const ShowProcess& show);

// A command of the rig script that started the desktop (e.g. session.sh COMMAND DIR), its
// output with standard error and without the last newlines.
std::string rig_command(const Desktop& desktop, const std::string& command);
// The primary monitor's video mode on an Xorg screen ("1920x1080"), or "off".
std::string screen_mode(const Desktop& desktop);
// Polls until the screen is in `mode`; false if it is not within `seconds`.
bool wait_for_screen_mode(const Desktop& desktop, const std::string& mode,
                          double seconds = kGiveUpAfter);

// A shell command run against the desktop's display; its standard output.
std::string run_on(const Desktop& desktop, const std::string& command);
// The X id of the window of the show whose process is `show`, waiting up to `seconds` for
// it to be mapped; empty if none.
std::string find_show_window(const Desktop& desktop, pid_t show, double seconds = kGiveUpAfter);

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // top row first
    using Pixel = Rgb;
    Pixel at(int x, int y) const;
};
// The whole screen; or one window's contents, where the screen's own cannot be read
// (an Xwayland has no picture of its root window).
Screenshot take_screenshot(const Desktop& desktop, const std::string& window = "");
