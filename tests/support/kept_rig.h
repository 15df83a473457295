#pragma once
// A private desktop started for one test so that every server of it ends when the test's
// process does, however that ends: a failed assertion, SIGKILL, ctest's time-out. The
// rig script's `up` runs under tests/rig/rig_keeper, which adopts what `up` leaves running
// and stops all of it once the test's process is gone.

#include <sys/types.h>

#include <string>

struct KeptRig {
    pid_t keeper = -1;
    bool started = false;  // the command exited with 0
};

// Runs `command` (a shell command line: "session.sh up DIR ...") under a new keeper and
// waits for it to end. The keeper's death signal comes when the thread that calls this
// ends (so the kernel has it), not the process: call it from the thread that runs the test.
KeptRig start_kept_rig(const std::string& command);
// Stops whatever of the rig still runs (after its own `down`, nothing should) and reaps the
// keeper.
void end_kept_rig(KeptRig& rig);
