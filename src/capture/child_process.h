#pragma once
// The helper programs capture runs (ffmpeg, Xvfb): each in a process group of its own, so a
// Ctrl-C at the terminal reaches capture alone and capture decides how they end, and each
// told by the kernel to end should capture die without cleaning up.

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildFd {
    int from;  // a descriptor of ours
    int to;    // the number it has in the child
};

// Runs the program (looked up in PATH unless it is a path) with stdin, stdout and stderr on
// /dev/null unless fds maps them. Returns its pid, or -1 with errno set when it could not be
// started.
pid_t start_child(const std::vector<std::string>& argv, const std::vector<ChildFd>& fds);
// Sends the signal to the child's group and waits up to `seconds` for it, then kills it.
// Returns the status from waitpid, or -1 when it had already been reaped.
int stop_child(pid_t pid, int signal, double seconds);
// What a child wrote into `fd` (a memfd given it as standard error), its last 64 KiB at
// most; empty when it wrote nothing.
std::string log_of(int fd);
// The last line of it, for the message of a failure.
std::string last_line_of_log(int fd);
// Waits for the child to end (through interrupting signals, which it leaves to the caller
// to look at): its status, -1 when interrupted before it ended, -2 when it is not our child.
int wait_child(pid_t pid);
