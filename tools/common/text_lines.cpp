/*
 * Cuts lines off the front of rest_ without copying, so the text must outlive both the Lines and
 * the views next() hands out.
 */
#include "text_lines.h"

#include <stdexcept>

bool Lines::next(std::string_view& line) {
    if (rest_.empty()) return false;
    const auto end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
    ++number_;
    return true;
}

void Lines::fail(const std::string& what) const {
    throw std::runtime_error("line " + std::to_string(number_) + ": " + what);
}
