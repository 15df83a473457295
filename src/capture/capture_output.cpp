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
    // Hidden and unique, in the same directory so that the last step is one rename.
    std::string pattern = directory + "/." + name_of(out->path) + ".capture-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (kind == output_directory) {
        if (!mkdtemp(name.data())) {
            *error = "cannot write in " + directory + ": " + std::strerror(errno);
            return false;
        }
    } else {
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            *error = "cannot write in " + directory + ": " + std::strerror(errno);
            return false;
        }
        close(fd);
    }
    out->temp_path = name.data();
    return true;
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
    const std::string directory = directory_of(out->path);
    std::string pattern = directory + "/." + name_of(out->path) + ".spans-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        *error = "cannot write in " + directory + ": " + std::strerror(errno);
        return false;
    }
    out->work_path = name.data();
    return true;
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
