#include "capture_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

std::vector<std::string> capture_command() {
    std::vector<std::string> command;
    std::istringstream launcher(CAPTURE_LAUNCHER);
    for (std::string word; launcher >> word;) command.push_back(word);
    command.push_back(CAPTURE_BINARY);
    return command;
}

bool capture_is_emulated() {
    return std::string(CAPTURE_LAUNCHER).find_first_not_of(' ') != std::string::npos;
}

CaptureCall capture_call(std::vector<std::string> args) {
    CaptureCall call;
    call.args = std::move(args);
    return call;
}

CaptureCall capture_call_without_display(std::vector<std::string> args) {
    CaptureCall call = capture_call(std::move(args));
    call.own_display = true;
    return call;
}

RunningCapture start_capture(const CaptureCall& call) {
    std::vector<std::string> argv;
    if (!call.script.empty()) {
        // A mount namespace of the run's own for the script's mounts. Root has the right to
        // mount already; anyone else gets it in a user namespace of their own, which a
        // chrooted root could not make (unshare refuses user namespaces inside a chroot).
        argv = {"/usr/bin/unshare", "--mount"};
        if (geteuid() != 0) argv.push_back("--map-root-user");
        for (const char* word : {"/bin/sh", "-c", call.script.c_str(), "capture-run"})
            argv.push_back(word);
    }
    for (const std::string& word : capture_command()) argv.push_back(word);
    if (!call.program.empty()) argv.back() = call.program;
    argv.insert(argv.end(), call.args.begin(), call.args.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int err[2], out[2];
    RunningCapture run;
    if (pipe2(err, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return run;
    const pid_t test = getpid();
    run.pid = fork();
    if (run.pid == 0) {
        setpgid(0, 0);
        // A test that ctest kills at its time-out takes its capture along, which then cleans
        // up as after any stop; should the test be gone already, at once.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != test) _exit(126);
        dup2(err[1], 2);
        dup2(out[1], 1);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        if (!call.cwd.empty() && chdir(call.cwd.c_str()) != 0) _exit(126);
        if (call.own_display) unsetenv("DISPLAY");
        for (const auto& [name, value] : call.env) setenv(name.c_str(), value.c_str(), 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    setpgid(run.pid, run.pid);
    close(err[1]);
    close(out[1]);
    run.err_fd = err[0];
    run.out_fd = out[0];
    return run;
}

CaptureEnd wait_capture(RunningCapture* run, double timeout_seconds) {
    CaptureEnd end;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    while (run->err_fd >= 0 || run->out_fd >= 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(run->pid, SIGKILL);
            end.err += "[test: capture killed after the time-out]";
            break;
        }
        pollfd fds[2] = {{run->err_fd, POLLIN, 0}, {run->out_fd, POLLIN, 0}};
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? end.err : end.out).append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                (i == 0 ? run->err_fd : run->out_fd) = -1;
            }
        }
    }
    int status = 0;
    waitpid(run->pid, &status, 0);
    // An exit and a death by a signal are told apart: a stop signal ends capture as a death
    // by that signal, anything else with an exit.
    end.how = process_end(status);
    if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    for (int* fd : {&run->err_fd, &run->out_fd})
        if (*fd >= 0) close(*fd);
    return end;
}

CaptureEnd run_capture(const CaptureCall& call, double timeout_seconds) {
    RunningCapture run = start_capture(call);
    return wait_capture(&run, timeout_seconds);
}

bool process_exists(pid_t pid) { return kill(pid, 0) == 0; }
