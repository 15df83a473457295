#pragma once
// What an ELF file asks the dynamic linker for.

#include <set>
#include <string>
#include <vector>

// The DT_NEEDED entries of `file`, as readelf -d lists them ("libc.so.6").
std::vector<std::string> needed_libraries(const std::string& file);
// Every library the dynamic linker loads for `file`, directly or not, by canonical path
// (ldd; the file must be runnable on this machine).
std::set<std::string> load_closure(const std::string& file);
