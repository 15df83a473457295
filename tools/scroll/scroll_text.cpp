#include "scroll_text.h"

#include <array>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// The show's text has a fixed shape: parts of these lengths, parted by gaps of 20 and
// then 29 spaces (600 and 870 pixels on screen). Editors reword within the lengths.
constexpr std::array<std::size_t, 6> part_lengths{106, 72, 241, 270, 30, 27};
constexpr std::array<std::size_t, 5> gap_lengths{20, 29, 29, 29, 29};

// The text uses each of these characters at least once and no other; the font has
// more glyphs, but no capitals, line breaks or other signs belong in the text.
constexpr std::string_view charset = "abcdefghijklmnopqrstuvwxyz01234568 !,-./:_";

[[noreturn]] void fail(std::size_t part, const std::string& what) {
    throw std::runtime_error("scroll part " + std::to_string(part + 1) + ": " + what);
}

std::vector<std::string> split_parts(std::string_view source) {
    std::vector<std::string> parts;
    bool in_part = false;
    while (!source.empty()) {
        const auto end = source.find('\n');
        const std::string_view line = source.substr(0, end);
        source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
        if (line.starts_with(';')) continue;
        if (line.empty()) {
            in_part = false;
            continue;
        }
        if (!in_part)
            parts.emplace_back();
        else
            parts.back() += ' ';
        parts.back() += line;
        in_part = true;
    }
    return parts;
}

void check_part(std::size_t index, const std::string& part) {
    for (unsigned char c : part)
        if (charset.find(char(c)) == std::string_view::npos)
            fail(index, "uses character code " + std::to_string(c) + " ('" +
                            (c > ' ' && c < 127 ? std::string(1, char(c)) : "?") +
                            "'), which the text may not contain");
    if (part.size() != part_lengths[index])
        fail(index, "is " + std::to_string(part.size()) + " characters long, must be " +
                        std::to_string(part_lengths[index]));
    if (part.front() == ' ' || part.back() == ' ') fail(index, "starts or ends with a space");
    if (const auto at = part.find("  "); at != std::string::npos)
        fail(index, "has a double space after \"" + part.substr(0, at) + "\"");
}

}  // namespace

std::string compose_scroll_text(std::string_view source) {
    const std::vector<std::string> parts = split_parts(source);
    if (parts.size() != part_lengths.size())
        throw std::runtime_error("scroll text has " + std::to_string(parts.size()) +
                                 " parts, must have " + std::to_string(part_lengths.size()));

    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        check_part(i, parts[i]);
        if (i > 0) text.append(gap_lengths[i - 1], ' ');
        text += parts[i];
    }

    const std::set<char> used(text.begin(), text.end());
    std::string missing;
    for (char c : charset)
        if (!used.contains(c)) missing += c;
    if (!missing.empty()) throw std::runtime_error("scroll text never uses \"" + missing + "\"");
    return text;
}
