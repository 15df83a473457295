#pragma once
// The running show as the kernel sees it, from /proc.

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

// Processes whose parent is `pid`.
std::vector<pid_t> children_of(pid_t pid);

// Every shared object mapped into the process, by canonical path.
std::set<std::string> mapped_shared_objects(pid_t pid);
