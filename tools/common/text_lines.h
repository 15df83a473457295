#pragma once
// Reads a source text line by line and keeps count, so every refusal tells the editor
// which line to fix.

#include <string>
#include <string_view>

class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}

    // The next line without its '\n'; false once the text is used up. A final line
    // without '\n' still counts, a '\n' at the very end opens no empty line.
    bool next(std::string_view& line);

    // Throws std::runtime_error "line N: what" for the line next() returned last.
    [[noreturn]] void fail(const std::string& what) const;

private:
    std::string_view rest_;
    int number_ = 0;
};
