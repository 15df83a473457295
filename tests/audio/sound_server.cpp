#include "sound_server.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kept_rig.h"

namespace {

// Short, because a unix socket path must fit in 108 bytes wherever the build tree lies.
std::string dir;
std::string server;
KeptRig kept;

bool session(const std::string& args) {
    const std::string command = "'" RIG_SESSION "' " + args + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool make_dir() {
    char name[] = "/tmp/audio-rig-XXXXXX";
    if (!mkdtemp(name)) return false;
    dir = name;
    return true;
}

}  // namespace

bool start_own_sound_server() {
    if (!make_dir()) return false;
    // Under the keeper, so that the daemon ends with the test however the test ends.
    kept = start_kept_rig("'" RIG_SESSION "' up '" + dir + "' --no-x >/dev/null 2>&1");
    if (!kept.started) return false;
    std::ifstream env(dir + "/env");
    for (std::string line; std::getline(env, line);)
        if (line.rfind("PULSE_SERVER=", 0) == 0) server = line.substr(13);
    if (server.empty()) return false;
    setenv("PULSE_SERVER", server.c_str(), 1);
    return true;
}

void stop_own_sound_server() {
    if (dir.empty()) return;
    session("down '" + dir + "'");
    end_kept_rig(kept);
    std::filesystem::remove_all(dir);
}

void use_absent_sound_server() {
    server = "unix:/tmp/audio-rig-nobody-listens-here/pulse.socket";
    setenv("PULSE_SERVER", server.c_str(), 1);
}

std::string own_sound_server() { return server; }
