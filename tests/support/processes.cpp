/*
 * Answers questions about running processes from what /proc holds at the moment of the call. A
 * process can vanish at any point, so a failed read becomes an empty string and then an empty
 * field list, and callers check the list's size before they index it. Lookups in stat share one
 * parser, in which a field's index is its documented number minus 3. Directories are opened with
 * an error code, so one that is missing gives an empty result.
 */
#include "processes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Through the stream buffer's own copy, which turns a failed read into an empty result:
// a process that ends between the open and the read fails it with ESRCH, which
// istreambuf_iterator would throw.
std::string read_all(const fs::path& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The command name (comm), without its newline.
std::string command_name(const fs::path& process) {
    std::string name = read_all(process / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// Fields of /proc/.../stat after the command name, which may itself hold spaces and
// parentheses: field 3 (state) is the first one returned.
std::vector<std::string> stat_fields_after_name(const std::string& stat) {
    std::vector<std::string> fields;
    // The last parenthesis closes the name whatever the name contains: "7 (a) b) S 1" yields S and
    // 1.
    const std::size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos) return fields;
    std::istringstream in(stat.substr(end_of_name + 1));
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}
}  // namespace

std::vector<ShowThread> threads_of(pid_t pid) {
    std::vector<ShowThread> threads;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        ShowThread t;
        t.tid = std::stoi(entry.path().filename().string());
        t.name = command_name(entry.path());
        const auto fields = stat_fields_after_name(read_all(entry.path() / "stat"));
        // utime and stime are fields 14 and 15.
        if (fields.size() > 12) t.cpu_ticks = std::stol(fields[11]) + std::stol(fields[12]);
        threads.push_back(t);
    }
    return threads;
}

std::vector<ChildProcess> children_of(pid_t pid) {
    std::vector<ChildProcess> children;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Entries that are not all digits, such as "self", are not process numbers, and std::stoi
        // would throw on them.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto fields = stat_fields_after_name(read_all(entry.path() / "stat"));
        // Field 4, the parent's process number, is at index 1.
        if (fields.size() > 1 && std::stoi(fields[1]) == pid)
            children.push_back({std::stoi(name), command_name(entry.path())});
    }
    return children;
}

// The list grows while it is walked, so each child found is later searched for children of its
// own. Indexing is needed because push_back may move the elements. The starting process itself is
// not included.
std::vector<ChildProcess> descendants_of(pid_t pid) {
    std::vector<ChildProcess> found = children_of(pid);
    for (std::size_t i = 0; i < found.size(); ++i)
        for (const ChildProcess& child : children_of(found[i].pid)) found.push_back(child);
    return found;
}

// Process numbers are reused, so number and start time together tell one process from a later one.
// Gives 0 when the process is gone.
unsigned long long start_time_of(pid_t pid) {
    const auto fields = stat_fields_after_name(read_all("/proc/" + std::to_string(pid) + "/stat"));
    // starttime is field 22.
    return fields.size() > 19 ? std::stoull(fields[19]) : 0;
}

bool process_ended(pid_t pid) {
    const auto fields = stat_fields_after_name(read_all("/proc/" + std::to_string(pid) + "/stat"));
    // A zombie has ended and merely waits to be reaped, so it counts as ended, like one with no
    // stat left to read.
    return fields.empty() || fields[0] == "Z" || fields[0] == "X";
}

int open_sockets(pid_t pid) {
    int sockets = 0;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        // A socket's link reads like "socket:[4711]". A descriptor closed since the listing sets
        // the error and is not counted.
        sockets += !error && target.string().rfind("socket:", 0) == 0;
    }
    return sockets;
}

std::set<std::string> mapped_shared_objects(pid_t pid) {
    std::set<std::string> objects;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        // The path is the last column and the first to hold a slash; anonymous mappings and names
        // like [heap] have none.
        const std::size_t path = line.find('/');
        if (path == std::string::npos) continue;
        const std::string file = line.substr(path);
        if (file.find(".so") == std::string::npos) continue;
        std::error_code error;
        // Resolves symbolic links so that one library has one name, and the set merges its several
        // mappings. If the file can't be resolved, the path as mapped is kept.
        const fs::path canonical = fs::canonical(file, error);
        objects.insert(error ? file : canonical.string());
    }
    return objects;
}
