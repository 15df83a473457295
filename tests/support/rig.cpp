// Starting, stopping and reading a private desktop of the rig.
#include "rig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

// Runs a rig script's up and down on a temporary folder and parses the env file found there. The
// Rig carries folder, script and keeper from start_rig to stop_rig, and an empty dir means nothing
// to stop. A missing env file reads as an empty map.
std::map<std::string, std::string> read_rig_env(const std::string& dir) {
    std::map<std::string, std::string> env;
    std::ifstream file(dir + "/env");
    for (std::string line; std::getline(file, line);) {
        const std::size_t eq = line.find('=');
        // Splits at the first equals sign only, so A=b=c gives A the value b=c; a repeated name
        // keeps its last value.
        if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

Rig start_rig(const std::string& options, const std::string& script) {
    // Short, because a unix socket path in it must fit in 108 bytes.
    char pattern[] = "/tmp/demo-rig-XXXXXX";
    Rig rig;
    rig.script = script.empty() ? RIG_SESSION : script;
    if (!mkdtemp(pattern)) return rig;
    rig.dir = pattern;
    // The options stay unquoted so that the shell splits them into separate words.
    rig.kept = start_kept_rig("'" + rig.script + "' up '" + rig.dir + "' " + options);
    if (rig.kept.started) rig.env = read_rig_env(rig.dir);
    return rig;
}

bool stop_rig(Rig& rig) {
    if (rig.dir.empty()) return true;
    // Runs before the keeper is ended, since that would stop leftover programs before down could
    // report them.
    const int status = std::system(("'" + rig.script + "' down '" + rig.dir + "'").c_str());
    end_kept_rig(rig.kept);
    std::error_code ignored;
    std::filesystem::remove_all(rig.dir, ignored);
    rig.dir.clear();
    return status == 0;
}

std::string rig_value(const Rig& rig, const std::string& name) {
    const auto found = rig.env.find(name);
    return found == rig.env.end() ? "" : found->second;
}

bool load_shared_rig_env() {
    const std::map<std::string, std::string> env = read_rig_env(RIG_SHARED_DIR);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    return !env.empty();
}
