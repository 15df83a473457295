#pragma once
// How a child process ended, as waitpid tells it: an exit with a status, or a death by a
// signal. Kept apart, never folded into one number: a shell that sees "killed by SIGINT"
// stops a script, one that sees status 130 goes on with it.

#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <ostream>

struct ProcessEnd {
    enum Kind { running, exited, killed } kind = running;
    int number = 0;  // the exit status, or the signal that killed it
    bool operator==(const ProcessEnd&) const = default;
};

inline ProcessEnd exited_with(int status) { return {ProcessEnd::exited, status}; }
inline ProcessEnd killed_by(int signal_number) { return {ProcessEnd::killed, signal_number}; }

// From a status waitpid filled in for a process that has ended.
inline ProcessEnd process_end(int wait_status) {
    if (WIFSIGNALED(wait_status)) return killed_by(WTERMSIG(wait_status));
    return exited_with(WEXITSTATUS(wait_status));
}

// For GoogleTest's messages: "exited with 130", "killed by signal 2 (Interrupt)".
inline void PrintTo(const ProcessEnd& end, std::ostream* out) {
    switch (end.kind) {
    case ProcessEnd::running:
        *out << "still running";
        break;
    case ProcessEnd::exited:
        *out << "exited with " << end.number;
        break;
    case ProcessEnd::killed:
        *out << "killed by signal " << end.number << " (" << strsignal(end.number) << ")";
        break;
    }
}
