/*
 * Turns the font's text art into one bitmap. parse_font_sheet reads the headers and passes its own
 * Lines to read_glyph, which takes the rows that follow; sharing the reader keeps position and
 * line count in step. Any refusal throws, so a returned sheet has every glyph.
 */
#include "font_sheet.h"

#include <array>
#include <stdexcept>
#include <string>

#include "text_lines.h"

namespace {

constexpr int first_code = '!';
constexpr int last_code = '~';

void read_glyph(Lines& lines, int code, FontSheet& sheet) {
    // 'A' is code 65: column 65 % 32 = 1 and row 65 / 32 = 2 put its cell's corner at pixel (10,
    // 32).
    const int left = (code % FontSheet::columns) * FontSheet::cell_width;
    const int top = (code / FontSheet::columns) * FontSheet::cell_height;
    bool any_lit = false;
    for (int y = 0; y < FontSheet::cell_height; ++y) {
        std::string_view row;
        if (!lines.next(row)) lines.fail("the file ends inside a glyph");
        if (row.size() != FontSheet::cell_width ||
            row.find_first_not_of(".#") != std::string_view::npos)
            lines.fail("a glyph row is 10 of '.' or '#'");
        // The dark last column is the only gap between neighbouring characters.
        if (row.back() == '#') lines.fail("the last column of a glyph stays dark");
        for (int x = 0; x < FontSheet::cell_width; ++x) {
            const bool on = row[x] == '#';
            sheet.lit[(top + y) * FontSheet::width + left + x] = on;
            any_lit = any_lit || on;
        }
    }
    if (!any_lit) lines.fail("the glyph above is empty");
}

}  // namespace

FontSheet parse_font_sheet(std::string_view source) {
    FontSheet sheet;
    std::array<bool, 128> seen{};
    Lines lines(source);
    std::string_view line;
    while (lines.next(line)) {
        // Blank lines and notes are skipped only here; inside a glyph they fail the row check.
        if (line.empty() || line.starts_with(';')) continue;
        if (line.size() != 6 || !line.starts_with("char "))
            lines.fail("expected \"char X\" with one character X");
        // Through unsigned char, so no byte turns negative; the range check then keeps code within
        // seen.
        const int code = static_cast<unsigned char>(line[5]);
        if (code < first_code || code > last_code)
            lines.fail("only characters from '!' to '~' have glyphs");
        if (seen[code]) lines.fail(std::string("a second glyph for '") + line[5] + "'");
        seen[code] = true;
        read_glyph(lines, code, sheet);
    }
    // A missing glyph belongs to no line, so this throws directly instead of through fail().
    for (int code = first_code; code <= last_code; ++code)
        if (!seen[code]) throw std::runtime_error(std::string("no glyph for '") + char(code) + "'");
    return sheet;
}
