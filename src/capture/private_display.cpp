// The Xvfb capture starts for itself without a display: started on a display number it
// tells capture on a pipe, DISPLAY pointed at it, stopped whenever capture ends.
#include "capture/private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/demo_state.h"
#include "capture/child_process.h"

namespace {
pid_t xvfb_pid = -1;
constexpr int start_timeout_ms = 15000;
}  // namespace

bool start_private_display(std::string* error) {
    int display_pipe[2];
    if (pipe2(display_pipe, O_CLOEXEC) != 0) {
        *error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        return false;
    }
    // -displayfd: the server picks a free display number and writes it once it listens.
    const std::string screen =
        std::to_string(design_width) + "x" + std::to_string(design_height) + "x24";
    xvfb_pid = start_child({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
                           {{display_pipe[1], 3}});
    // Kept now, because the close below may change errno before the message is built.
    const int start_error = errno;
    // With our copy of the write end still open, a server that died would never show up as end of
    // file.
    close(display_pipe[1]);
    if (xvfb_pid < 0) {
        close(display_pipe[0]);
        *error = std::string("no DISPLAY, and Xvfb cannot be run: ") + std::strerror(start_error) +
                 " (it comes with Debian's xvfb package)";
        return false;
    }
    std::string number;
    // Each pass counts as 100 ms even when poll returns sooner, which makes 150 passes at most.
    for (int waited = 0; waited < start_timeout_ms && number.find('\n') == std::string::npos;) {
        pollfd p{display_pipe[0], POLLIN, 0};
        const int r = poll(&p, 1, 100);
        waited += 100;
        if (r < 0 && errno == EINTR) break;  // the caller looks at the signal
        if (r <= 0) continue;
        char buffer[32];
        const ssize_t n = read(display_pipe[0], buffer, sizeof buffer);
        if (n <= 0) break;  // the server ended before it listened
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(display_pipe[0]);
    const std::size_t end = number.find('\n');
    // The newline shows the number is complete: "12\n" becomes ":12", while a "1" without it is
    // refused.
    if (end == std::string::npos || end == 0) {
        stop_private_display();
        *error = "no DISPLAY, and the private Xvfb did not start";
        return false;
    }
    setenv("DISPLAY", (":" + number.substr(0, end)).c_str(), 1);
    return true;
}

void stop_private_display() {
    if (xvfb_pid < 0) return;
    stop_child(xvfb_pid, SIGTERM, 5.0);
    xvfb_pid = -1;
}
