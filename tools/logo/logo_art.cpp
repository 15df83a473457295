#include "logo_art.h"

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}

    bool next(std::string_view& line) {
        if (rest_.empty()) return false;
        const auto end = rest_.find('\n');
        line = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        ++number_;
        return true;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("line " + std::to_string(number_) + ": " + what);
    }

private:
    std::string_view rest_;
    int number_ = 0;
};

struct Placement {
    int x = 0;
    int y = 0;
};

Placement read_header(const Lines& lines, std::string_view line) {
    std::istringstream words{std::string(line)};
    std::string keyword, name, extra;
    Placement at;
    if (!(words >> keyword >> name >> at.x >> at.y) || keyword != "letter" || words >> extra)
        lines.fail("expected \"letter C X Y\"");
    return at;
}

void read_rows(Lines& lines, Placement at, LogoMask& mask) {
    std::string_view row;
    std::size_t width = 0;
    for (int y = at.y; lines.next(row) && !row.empty(); ++y) {
        if (row.find_first_not_of(".#") != std::string_view::npos)
            lines.fail("a letter row is made of '.' and '#' only");
        if (width == 0) width = row.size();
        if (row.size() != width) lines.fail("the rows of a letter differ in width");
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            if (row[x] != '#') continue;
            const int px = at.x + x;
            if (px < 0 || y < 0 || px >= LogoMask::width || y >= LogoMask::height)
                lines.fail("the letter reaches outside the 302 x 64 picture");
            mask.on[y * LogoMask::width + px] = true;
        }
    }
    if (width == 0) lines.fail("a letter without rows");
}

}  // namespace

LogoMask parse_logo_art(std::string_view source) {
    LogoMask mask;
    Lines lines(source);
    std::string_view line;
    while (lines.next(line)) {
        if (line.empty() || line.starts_with(';')) continue;
        read_rows(lines, read_header(lines, line), mask);
    }
    return mask;
}
