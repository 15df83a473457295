// OUTPUT and the hidden names beside it: the checks before a capture starts (its directory,
// another capture writing it), the locked temporary and spans' directory, what killed
// captures left removed, and the rename that makes the finished capture OUTPUT.
#include "capture/capture_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool directory_is_empty(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    bool empty = true;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

// The two kinds of hidden names beside OUTPUT, each followed by mkstemp's six characters.
constexpr const char* hidden_tags[] = {"capture", "spans"};

std::string hidden_prefix(const std::string& path, const char* tag) {
    return "." + name_of(path) + "." + tag + "-";
}

bool same_file(int fd, const std::string& path) {
    struct stat held = {}, named = {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Why nothing can be made in `where` (a directory) when the kernel says ENOENT: a file system
// such as /proc, which holds the kernel's own entries and makes no new ones.
std::string reason_for(const std::string& where, int error) {
    struct statfs fs = {};
    if (error != ENOENT || statfs(where.c_str(), &fs) != 0) return std::strerror(error);
    switch (fs.f_type) {
    case PROC_SUPER_MAGIC:
        return "it is in the kernel's proc file system, where no file can be made";
    case SYSFS_MAGIC:
        return "it is in the kernel's sysfs, where no file can be made";
    default:
        return "its file system makes no new files there";
    }
}

// A hidden, unique name beside `path` (".NAME.TAG-XXXXXX"), made as a directory or an
// empty file (in the same directory, so that the last step is one rename) and locked for as
// long as *lock stays open. Empty with a message when it cannot be made.
//
// Until it is locked, another capture's clean-up may take it for a leftover: it then holds
// the lock while it removes it (the lock here fails), or has removed it (the name is no
// longer this file). Either way the name is given up and another made.
std::string make_hidden_beside(const std::string& path, const char* tag, bool directory, int* lock,
                               std::string* error) {
    const std::string where = directory_of(path);
    const std::string pattern = where + "/" + hidden_prefix(path, tag) + "XXXXXX";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = -1;
        if (directory) {
            if (mkdtemp(name.data()))
                fd = open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } else {
            fd = mkostemp(name.data(), O_CLOEXEC);
        }
        if (fd < 0) {
            *error = "cannot write in " + where + ": " + reason_for(where, errno);
            return {};
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && same_file(fd, name.data())) {
            *lock = fd;
            return name.data();
        }
        close(fd);
    }
    *error = "cannot write in " + where + ": its hidden names are all taken";
    return {};
}

void remove_tree(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
        for (const std::string& name : names) unlink((path + "/" + name).c_str());
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}
// The process holding the flock on the file `st` is of, as the kernel lists it in
// /proc/locks ("1: FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE 0 EOF"); 0 when not found.
pid_t lock_holder(const struct stat& st) {
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return 0;
    pid_t holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, locks)) {
        char kind[16] = {};
        int pid = 0;
        unsigned major_number = 0, minor_number = 0;
        unsigned long inode = 0;
        // A waiter's line has "->" after the number; it matches no "FLOCK".
        if (std::sscanf(line, "%*d: %15s %*s %*s %d %x:%x:%lu", kind, &pid, &major_number,
                        &minor_number, &inode) == 5 &&
            std::strcmp(kind, "FLOCK") == 0 && inode == st.st_ino &&
            major_number == major(st.st_dev) && minor_number == minor(st.st_dev))
            holder = pid;
    }
    std::fclose(locks);
    return holder;
}

// Removes each hidden name beside `path` made by a capture to it that no longer runs: one
// whose lock can be taken. It is removed with the lock held, so that a capture making that
// very name meanwhile sees it taken and makes another. True when none is held: no capture
// to `path` runs; false otherwise, with *writer the one that holds it (0 when unknown).
bool remove_leftovers_beside(const std::string& path, pid_t* writer) {
    const std::string where = directory_of(path);
    DIR* dir = opendir(where.c_str());
    if (!dir) return true;
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        for (const char* tag : hidden_tags) {
            const std::string prefix = hidden_prefix(path, tag);
            if (name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0)
                leftovers.push_back(where + "/" + name);
        }
    }
    closedir(dir);
    for (const std::string& leftover : leftovers) {
        struct stat st = {};
        if (lstat(leftover.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
            continue;
        const int fd = open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC |
                                                  (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0));
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (same_file(fd, leftover)) remove_tree(leftover);
        } else if (errno == EWOULDBLOCK) {
            *writer = lock_holder(st);
            close(fd);
            return false;
        }
        close(fd);
    }
    return true;
}

void unlock(int* lock) {
    if (*lock >= 0) close(*lock);
    *lock = -1;
}
}  // namespace

bool prepare_output(const std::string& output, OutputKind kind, CaptureOutput* out,
                    std::string* error) {
    out->kind = kind;
    out->path = output;
    while (out->path.size() > 1 && out->path.back() == '/') out->path.pop_back();
    const std::string directory = directory_of(out->path);
    struct stat st = {};
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = "no directory " + directory + " to write " + out->path + " in";
        return false;
    }
    if (stat(out->path.c_str(), &st) == 0) {
        if (kind == output_directory && !S_ISDIR(st.st_mode)) {
            *error = out->path + " exists and is not a directory";
            return false;
        }
        if (kind == output_directory && !directory_is_empty(out->path)) {
            *error = out->path + "/ is not empty: give a new or an empty directory";
            return false;
        }
        if (kind != output_directory && S_ISDIR(st.st_mode)) {
            *error = out->path + " is a directory";
            return false;
        }
    }
    // Two captures to one OUTPUT would each replace what the other wrote: the second one
    // refuses before it starts anything, the first's hidden names and OUTPUT left as they are.
    pid_t writer = 0;
    if (!remove_leftovers_beside(out->path, &writer)) {
        *error = output_as_given(*out) + " is being written by another capture" +
                 (writer > 0 ? ", process " + std::to_string(writer) : std::string());
        return false;
    }
    out->temp_path =
        make_hidden_beside(out->path, "capture", kind == output_directory, &out->temp_lock, error);
    return !out->temp_path.empty();
}

std::string output_as_given(const CaptureOutput& out) {
    return out.kind == output_directory && out.path != "/" ? out.path + "/" : out.path;
}

bool commit_output(CaptureOutput* out, std::string* error) {
    if (out->kind == output_directory) {
        // A directory made for the frames is readable like one made by mkdir.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(out->temp_path.c_str(), 0777 & ~mask);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        chmod(out->temp_path.c_str(), 0666 & ~mask);
    }
    if (std::rename(out->temp_path.c_str(), out->path.c_str()) != 0) {
        *error = "cannot rename the finished capture to " + out->path + ": " + std::strerror(errno);
        return false;
    }
    out->temp_path.clear();
    unlock(&out->temp_lock);
    return true;
}

bool make_work_directory(CaptureOutput* out, std::string* error) {
    out->work_path = make_hidden_beside(out->path, "spans", true, &out->work_lock, error);
    return !out->work_path.empty();
}

std::string said_of_output(std::string message, const std::string& part,
                           const std::string& output) {
    for (std::size_t at; !part.empty() && (at = message.find(part)) != std::string::npos;)
        message.replace(at, part.size(), output);
    return message;
}

void remove_work_directory(CaptureOutput* out) {
    if (out->work_path.empty()) return;
    remove_tree(out->work_path);
    out->work_path.clear();
    unlock(&out->work_lock);
}

void discard_output(CaptureOutput* out) {
    remove_work_directory(out);
    if (out->temp_path.empty()) return;
    remove_tree(out->temp_path);
    out->temp_path.clear();
    unlock(&out->temp_lock);
}
