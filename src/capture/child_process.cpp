// Running capture's helper programs (ffmpeg, Xvfb, its own spans' processes): fork and exec
// with their descriptors mapped, their own process group, death with capture; waiting for
// and stopping them; the last words of their logs.
#include "capture/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// Between fork and exec only async-signal-safe calls: the parent has other threads.
[[noreturn]] void exec_child(char* const* argv, const std::vector<ChildFd>& fds, int report) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    // Moved out of the way first, so that mapping one never overwrites another's source.
    int moved[8];
    const int count = static_cast<int>(fds.size());
    for (int i = 0; i < count && i < 8; ++i) moved[i] = fcntl(fds[i].from, F_DUPFD_CLOEXEC, 20);
    for (int target = 0; target < 3; ++target) dup2(null, target);
    for (int i = 0; i < count && i < 8; ++i) dup2(moved[i], fds[i].to);
    // A path is run as it is: execvp would hand a file the kernel cannot run (a program of
    // another architecture, under an emulator) to the shell as a script.
    if (std::strchr(argv[0], '/'))
        execv(argv[0], argv);
    else
        execvp(argv[0], argv);
    const int error = errno;
    [[maybe_unused]] ssize_t n = write(report, &error, sizeof error);
    _exit(127);
}
}  // namespace

pid_t start_child(const std::vector<std::string>& argv, const std::vector<ChildFd>& fds) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        errno = error;
        return -1;
    }
    if (pid == 0) exec_child(args.data(), fds, report[1]);
    close(report[1]);
    // Also done here, so that a signal sent to the group right away cannot miss it.
    setpgid(pid, pid);
    int error = 0;
    ssize_t n;
    do n = read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof error)) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        errno = error;
        return -1;
    }
    return pid;
}

std::string log_of(int fd) {
    if (fd < 0) return {};
    std::string text(64 * 1024, '\0');
    const off_t size = lseek(fd, 0, SEEK_END);
    const off_t from = std::max<off_t>(0, size - static_cast<off_t>(text.size()));
    const ssize_t n = pread(fd, text.data(), text.size(), from);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

std::string last_line_of_log(int fd) {
    std::string text = log_of(fd);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t line = text.rfind('\n');
    return line == std::string::npos ? text : text.substr(line + 1);
}

int wait_child(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) return status;
    return errno == EINTR ? -1 : -2;
}

int stop_child(pid_t pid, int signal, double seconds) {
    if (pid <= 0) return -1;
    kill(-pid, signal);
    kill(pid, signal);
    timespec step{0, 10'000'000};
    for (double waited = 0.0; waited < seconds; waited += 0.01) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return -1;
        nanosleep(&step, nullptr);
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}
