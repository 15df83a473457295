#include "show_run.h"

#include "drawn_frames.h"
#include "scene.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

namespace {
// A show that wait_for_exit has already reaped is gone: its pid may be anyone's now.
void end_if_running(const ShowProcess& show) {
    if (show.pid <= 0) return;
    int status = 0;
    if (waitpid(show.pid, &status, WNOHANG) != 0) return;
    kill(show.pid, SIGKILL);
    waitpid(show.pid, &status, 0);
}
}  // namespace

ShowRun::ShowRun(const std::string& desktop_options, bool launch_now, const std::string& rig)
    : desktop_(start_desktop(desktop_options, rig)) {
    if (launch_now) launch();
}

ShowRun::~ShowRun() {
    end_if_running(show_);
    EXPECT_TRUE(stop_desktop(desktop_)) << "the desktop was not left as it started";
}

const std::string& ShowRun::window() {
    if (!window_looked_for_) {
        window_ = find_show_window(desktop_, show_.pid);
        // Keys are read only by the frame loop, which starts a while after the window is
        // mapped (much later under emulation): tests begin once it draws.
        if (!window_.empty() && !wait_for_frames(desktop_, window_)) window_.clear();
    }
    window_looked_for_ = true;
    return window_;
}

bool ShowRun::running() const {
    // WNOWAIT leaves an ended show to wait_for_exit, which still wants its status.
    siginfo_t info{};
    return show_.pid > 0 &&
           waitid(P_PID, static_cast<id_t>(show_.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void ShowRun::launch(const ShowLaunch& how, double row_seconds) {
    if (!how.environment.empty()) return launch_unwatched(how);
    const std::string frames = desktop_.dir + "/frames";
    launch_unwatched({frame_probe_environment(frames, row_seconds), how.ignored, how.unset});
    frames_file_ = frames;
}

void ShowRun::launch_unwatched(const ShowLaunch& how) {
    end_if_running(show_);
    show_ = launch_show(desktop_, how);
    window_.clear();
    window_looked_for_ = false;
    frames_file_.clear();
}
