#include "sound_server.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Short, because a unix socket path must fit in 108 bytes wherever the build tree lies.
std::string dir;
std::string server;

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
    if (!make_dir() || !session("up '" + dir + "' --no-x")) return false;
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
    std::filesystem::remove_all(dir);
}

void use_absent_sound_server() {
    server = "unix:/tmp/audio-rig-nobody-listens-here/pulse.socket";
    setenv("PULSE_SERVER", server.c_str(), 1);
}

std::string own_sound_server() { return server; }
