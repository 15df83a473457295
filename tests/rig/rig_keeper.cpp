// Keeps what a rig script starts tied to the test that asked for it: the servers end when
// the test does, however it ends, SIGKILL and ctest's time-out included.
//
//   rig_keeper STATUS_FD COMMAND...
//
// Runs COMMAND (a rig script's `up`, which starts servers in the background and returns)
// and writes its wait status to STATUS_FD as one decimal line. As the child subreaper it
// adopts every process COMMAND leaves running, however deep, and reaps them as they end;
// once none is left (the rig's `down` stopped them) it exits with 0. On SIGTERM, which the
// test's process names as the keeper's death signal (PR_SET_PDEATHSIG) when it starts it,
// it stops every process it holds: SIGTERM and SIGCONT first (a frozen server acts on
// nothing else), SIGKILL for whatever is still there five seconds later; then it exits.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
// Every process under this one, children and theirs, from the parent pids in /proc.
std::vector<pid_t> descendants() {
    std::multimap<pid_t, pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(entry.path() / "stat");
        std::stringstream s;
        s << f.rdbuf();
        const std::string stat = s.str();
        const std::size_t end_of_name = stat.rfind(')');
        if (end_of_name == std::string::npos) continue;
        std::istringstream fields(stat.substr(end_of_name + 1));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent) children.emplace(parent, std::stoi(name));
    }
    std::vector<pid_t> found;
    std::vector<pid_t> to_visit{getpid()};
    while (!to_visit.empty()) {
        const pid_t pid = to_visit.back();
        to_visit.pop_back();
        const auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it) {
            found.push_back(it->second);
            to_visit.push_back(it->second);
        }
    }
    return found;
}

void reap_ended() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Until nothing is left under this process: what ends on SIGTERM ends as it would on a
// desktop's logout; what does not within the grace is killed.
void stop_everything() {
    constexpr auto grace = std::chrono::seconds(5);
    std::set<pid_t> asked;
    auto since = std::chrono::steady_clock::now();
    for (;;) {
        reap_ended();
        const std::vector<pid_t> left = descendants();
        if (left.empty()) return;
        const bool late = std::chrono::steady_clock::now() - since > grace;
        for (const pid_t pid : left) {
            if (late) {
                kill(pid, SIGKILL);
            } else if (asked.insert(pid).second) {
                kill(pid, SIGTERM);
                kill(pid, SIGCONT);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void write_status(int fd, int status) {
    const std::string line = std::to_string(status) + "\n";
    if (write(fd, line.data(), line.size()) < 0) std::perror("rig_keeper: the status");
    close(fd);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rig_keeper STATUS_FD COMMAND...\n");
        return 2;
    }
    const int status_fd = std::atoi(argv[1]);
    // The status is for the test alone: nothing COMMAND starts inherits it.
    fcntl(status_fd, F_SETFD, FD_CLOEXEC);
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("rig_keeper: PR_SET_CHILD_SUBREAPER");
        return 1;
    }
    // Both are taken in turn by sigwaitinfo below, never by a handler: a SIGTERM that comes
    // at any moment, even before the command has started, is seen.
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, SIGTERM);
    sigaddset(&taken, SIGCHLD);
    sigprocmask(SIG_SETMASK, &taken, nullptr);

    const pid_t command = fork();
    if (command == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "rig_keeper: %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    if (command < 0) {
        write_status(status_fd, 127 << 8);
        return 1;
    }
    bool command_ended = false;
    for (;;) {
        siginfo_t info{};
        if (sigwaitinfo(&taken, &info) < 0) continue;
        if (info.si_signo == SIGTERM) break;
        // Children's ends come coalesced: every one that has ended is reaped.
        for (;;) {
            int status = 0;
            const pid_t ended = waitpid(-1, &status, WNOHANG);
            if (ended == command) {
                command_ended = true;
                write_status(status_fd, status);
            }
            if (ended > 0) continue;
            // None left, now that the command is done: the rig was stopped.
            if (ended < 0 && errno == ECHILD && command_ended) return 0;
            break;
        }
    }
    if (!command_ended) close(status_fd);
    stop_everything();
    return 0;
}
