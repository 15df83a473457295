#include "capture/capture_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

// A hidden, unique name beside `path` (".NAME.TAG-XXXXXX"), made as a directory or an
// empty file: in the same directory, so that the last step is one rename. Empty with a
// message when it cannot be made.
std::string make_hidden_beside(const std::string& path, const char* tag, bool directory,
                               std::string* error) {
    const std::string where = directory_of(path);
    const std::string pattern = where + "/." + name_of(path) + "." + tag + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    bool made = false;
    if (directory) {
        made = mkdtemp(name.data()) != nullptr;
    } else if (const int fd = mkostemp(name.data(), O_CLOEXEC); fd >= 0) {
        close(fd);
        made = true;
    }
    if (made) return name.data();
    *error = "cannot write in " + where + ": " + std::strerror(errno);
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
}  // namespace

bool prepare_output(const std::string& output, OutputKind kind, CaptureOutput* out,
                    std::string* error) {
    out->kind = kind;
    out->path = output;
    while (out->path.size() > 1 && out->path.back() == '/') out->path.pop_back();
    const std::string directory = directory_of(out->path);
    struct stat st {};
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
    out->temp_path = make_hidden_beside(out->path, "capture", kind == output_directory, error);
    return !out->temp_path.empty();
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
    return true;
}

bool make_work_directory(CaptureOutput* out, std::string* error) {
    out->work_path = make_hidden_beside(out->path, "spans", true, error);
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
}

void discard_output(CaptureOutput* out) {
    remove_work_directory(out);
    if (out->temp_path.empty()) return;
    remove_tree(out->temp_path);
    out->temp_path.clear();
}
