#pragma once
// Running processes as the kernel sees them, from /proc: a process's threads, children and
// mapped libraries. Any of them may end while it is read; what it had then is returned.

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

struct ShowThread {
    pid_t tid = 0;
    std::string name;    // comm: the program's name unless the thread's creator renamed it
    long cpu_ticks = 0;  // user and system time, in clock ticks
};
std::vector<ShowThread> threads_of(pid_t pid);

struct ChildProcess {
    pid_t pid = 0;
    std::string name;  // the command name, as in ps
};
// Processes whose parent is `pid`.
std::vector<ChildProcess> children_of(pid_t pid);
// Its children, theirs, and so on down.
std::vector<ChildProcess> descendants_of(pid_t pid);
// When the process started, in clock ticks since boot (0 when it is gone): with the pid,
// the process itself rather than a later one given the same pid.
unsigned long long start_time_of(pid_t pid);
// Gone, or ended and waiting for whoever adopted it to reap it.
bool process_ended(pid_t pid);

// How many sockets the process holds open: its connections to the X server and the sound
// server among them.
int open_sockets(pid_t pid);

// Every shared object mapped into the process, by canonical path.
std::set<std::string> mapped_shared_objects(pid_t pid);
