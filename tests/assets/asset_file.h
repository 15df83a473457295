#pragma once
// The committed files of assets/, read from the source tree, and the little-endian
// numbers their headers store. Reads go through at(), so a short file fails a test
// instead of reading past its end.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes read_asset(const std::string& name) {
    std::ifstream in(std::string(ASSETS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint32_t read_le(const Bytes& bytes, int offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes.at(offset + i);
    return value;
}
