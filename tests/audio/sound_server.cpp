/*
 * Holds one rig and the current server address for the process, exporting the address through
 * PULSE_SERVER.
 */
#include "sound_server.h"

#include <cstdlib>

#include "rig.h"

namespace {
Rig rig;
std::string server;
}  // namespace

bool start_own_sound_server() {
    rig = start_rig("--no-x >/dev/null 2>&1");
    server = rig_value(rig, "PULSE_SERVER");
    // With no address the start has failed, and PULSE_SERVER keeps its earlier value.
    if (server.empty()) return false;
    setenv("PULSE_SERVER", server.c_str(), 1);
    return true;
}

void stop_own_sound_server() { stop_rig(rig); }

void use_absent_sound_server() {
    server = "unix:/tmp/audio-rig-nobody-listens-here/pulse.socket";
    setenv("PULSE_SERVER", server.c_str(), 1);
}

std::string own_sound_server() { return server; }
