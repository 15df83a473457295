/*
 * Collects the drawn letters into one mask, with all reading done through a single line cursor:
 * the main loop finds a header, which gives the letter's corner, and the rows below it are then
 * consumed up to the blank line that ends the letter. Malformed input goes to `lines.fail`.
 */
#include "logo_art.h"

#include <sstream>
#include <string>

#include "text_lines.h"

namespace {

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
        // 0 means no row seen yet; an empty row ends the loop, so a real width is at least 1.
        if (width == 0) width = row.size();
        if (row.size() != width) lines.fail("the rows of a letter differ in width");
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            // Only '#' is range-checked and written, so '.' margins may hang over the picture's
            // edge and overlapping letters do not erase each other.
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
