#pragma once
// The real `demo` binary on a private desktop of its own, looked at with real X clients.

#include <sys/types.h>

#include <string>
#include <vector>

#include "command.h"
#include "rgb.h"

struct Desktop {
    std::string dir;
    std::string display;       // ":N", empty without an X server
    std::string pulse_server;  // empty without a sound server
};

// Options as tests/rig/session.sh takes them ("--size 800x600", "--no-glx", "--no-pulse").
Desktop start_desktop(const std::string& options = "");
// False when down found the rig's programs still running or the screen left in another
// mode than it started in; down says which on standard error.
bool stop_desktop(const Desktop& desktop);

struct ShowProcess {
    pid_t pid = -1;
    std::string output;  // file receiving everything the show writes to stdout and stderr
};

// Starts the show with the desktop's DISPLAY and PULSE_SERVER; an empty display leaves
// DISPLAY unset, an empty sound server points PULSE_SERVER at a socket nobody serves.
// `environment` ("NAME=VALUE ...") is given to the show alone, not to the shell that
// starts it (which, under an emulator, is of another architecture than a preloaded probe).
ShowProcess launch_show(const Desktop& desktop, const std::string& environment = "");
// The exit status, or -1 when the show is still running after `seconds` (it is then killed).
int wait_for_exit(const ShowProcess& show, double seconds);
// Everything the show wrote to its stdout and stderr so far.
std::string printed_by(const ShowProcess& show);

// A shell command run against the desktop's display; its standard output.
std::string run_on(const Desktop& desktop, const std::string& command);
// The X id of the show's window, waiting up to `seconds` for it to be mapped; empty if none.
// The wait ends as soon as the window is there: the limit is for a machine so loaded that
// start-up alone took over 15 s (seen with two whole suites run at once).
std::string find_show_window(const Desktop& desktop, double seconds = 30.0);

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // top row first
    using Pixel = Rgb;
    Pixel at(int x, int y) const;
};
Screenshot take_screenshot(const Desktop& desktop);
