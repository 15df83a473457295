#pragma once
// The built capture program run as a user runs it, with its standard error, exit status and
// the processes it started.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct CaptureCall {
    std::vector<std::string> args;  // after the program's name
    bool own_display = false;       // DISPLAY unset: capture starts its own Xvfb
    std::vector<std::pair<std::string, std::string>> env;  // set for the run
    // A shell script run in place of capture, with "$@" the capture command line, inside a
    // mount namespace of its own where it may mount file systems (for the disk faults).
    std::string script;
    std::string cwd;  // the run's working directory, when not the test's
    // Run as this path (a link to the built program) rather than as the program's own.
    std::string program;
};

#include "process_end.h"

struct CaptureEnd {
    int status = -1;  // the exit status; -1 when capture did not exit but was killed
    int signal = 0;   // the signal that killed it, 0 when it exited
    ProcessEnd how;   // the two together, as GoogleTest prints them
    std::string err;
    std::string out;
};

struct RunningCapture {
    pid_t pid = -1;
    int err_fd = -1;
    int out_fd = -1;
};

// The command that runs capture: its path, after the emulator's when cross-built.
std::vector<std::string> capture_command();

// Cross-built and run through an emulator, capture cannot run itself again for its spans
// (the kernel cannot run the emulated program): it draws them in one process.
bool capture_is_emulated();

// A call with these arguments and nothing else changed.
CaptureCall capture_call(std::vector<std::string> args);
// The same, on a private X server of capture's own, as on a machine without a display.
CaptureCall capture_call_without_display(std::vector<std::string> args);

// Started in a process group of its own, as a shell starts a job.
RunningCapture start_capture(const CaptureCall& call);
CaptureEnd wait_capture(RunningCapture* run, double timeout_seconds = 180);
CaptureEnd run_capture(const CaptureCall& call, double timeout_seconds = 180);

bool process_exists(pid_t pid);
