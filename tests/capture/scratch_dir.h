#pragma once
// A directory of a test's own for what capture writes, removed with everything in it when
// the test ends.

#include <cstdlib>
#include <filesystem>
#include <string>

struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "capture-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    // Everything in it, hidden names included, one per line.
    std::string listing() const {
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(path))
            names += e.path().filename().string() + "\n";
        return names;
    }
};
