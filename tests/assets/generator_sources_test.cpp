// The generators refuse sources that would break an asset, so a maintainer editing the
// text art or the wording is told at once instead of shipping a broken file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "asset_file.h"
#include "font_bmp.h"
#include "font_sheet.h"
#include "logo_art.h"
#include "logo_bmp.h"
#include "logo_paint.h"
#include "scroll_text.h"

namespace {

// Feeds the asset generators their source texts, first as shipped and then with one damage at a
// time. The three sources are read once, before the tests run, and are never changed: each
// Breakage returns an edited copy. Each refusal test passes its list of breakages and a generator
// to expect_all_refused, which wants std::runtime_error for every case. The first test compares
// the generators' output from the undamaged sources with the asset files.
std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// When `from` is missing the text comes back unchanged, and the failed check names the wording
// that a case has to be adapted to.
std::string replace_first(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << "the source no longer holds \"" << from << "\"";
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The replacement may use $1 for what the first group matched, so a case can keep the text around
// its damage. Only the first match is replaced.
std::string replace_re(const std::string& s, const std::string& pattern, const std::string& to) {
    const std::regex re(pattern);
    EXPECT_TRUE(std::regex_search(s, re)) << "the source no longer matches " << pattern;
    return std::regex_replace(s, re, to, std::regex_constants::format_first_only);
}

std::string replace_all(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

struct Breakage {
    const char* what;
    std::function<std::string(const std::string&)> apply;
};

// EXPECT_THROW does not stop the loop, so one run reports each breakage that was accepted or that
// threw another type, by its `what`.
void expect_all_refused(const std::string& source, std::initializer_list<Breakage> cases,
                        const std::function<void(const std::string&)>& generate) {
    for (const Breakage& b : cases)
        EXPECT_THROW(generate(b.apply(source)), std::runtime_error) << b.what;
}

const std::string scroll_source = read_file(SCROLL_SOURCE);
const std::string font_source = read_file(FONT_SOURCE);
const std::string logo_source = read_file(LOGO_SOURCE);

// The breakages below start from the shipped sources, so those must be accepted first.
TEST(AssetGeneratorSources, ShippedSourcesMakeTheCommittedAssets) {
    const Bytes scroll = read_asset("scroll.txt");
    EXPECT_EQ(compose_scroll_text(scroll_source), std::string(scroll.begin(), scroll.end()));
    EXPECT_EQ(encode_font_bmp(parse_font_sheet(font_source)), read_asset("font.bmp"));
    EXPECT_EQ(encode_logo_bmp(paint_logo(parse_logo_art(logo_source))), read_asset("logo.bmp"));
}

TEST(AssetGeneratorSources, ScrollTextRefusesBrokenWording) {
    // Some edits keep the length so that only the intended rule is broken: "take  are" has nine
    // characters like "take care", and each 8 becomes one x. Turning the blank line before
    // "thanks" into a plain line break leaves one part less.
    expect_all_refused(
        scroll_source,
        {
            {"a capital", [](auto s) { return replace_first(s, "hello", "Hello"); }},
            {"a longer part", [](auto s) { return replace_first(s, "care", "carex"); }},
            {"a double space", [](auto s) { return replace_first(s, "take care", "take  are"); }},
            {"a sign the text may not use", [](auto s) { return replace_first(s, "!", "?"); }},
            {"a seventh part", [](auto s) { return s + "\nand more\n"; }},
            {"a part less", [](auto s) { return replace_first(s, "\n\nthanks", "\nthanks"); }},
            {"an unused digit", [](auto s) { return replace_all(s, '8', 'x'); }},
            {"a carriage return", [](auto s) { return replace_first(s, "it\nup", "it\r\nup"); }},
        },
        [](const std::string& s) { compose_scroll_text(s); });
}

TEST(AssetGeneratorSources, FontRefusesBrokenGlyphArt) {
    // `glyph` spans the header and its sixteen rows of ten cells; `first_row` captures only the
    // header, so $1 puts it back and just the row below it changes.
    const std::string glyph = "char A\n([.#]{10}\n){16}", first_row = "(\nchar A\n)[.#]{10}";
    std::string dark_cell;
    for (int row = 0; row < 16; ++row) dark_cell += "..........\n";
    // Renaming B to A both doubles A and loses B. The last case cuts 3 * 11 = 33 bytes, three rows
    // of ten cells and a newline.
    expect_all_refused(
        font_source,
        {
            {"a missing glyph", [&](auto s) { return replace_re(s, glyph, ""); }},
            {"a second glyph", [](auto s) { return replace_first(s, "char B", "char A"); }},
            {"a dark glyph", [&](auto s) { return replace_re(s, glyph, "char A\n" + dark_cell); }},
            {"a short row", [&](auto s) { return replace_re(s, first_row, "$1........."); }},
            {"a stray character", [&](auto s) { return replace_re(s, first_row, "$1....o....."); }},
            {"a lit last column", [&](auto s) { return replace_re(s, first_row, "$1.........#"); }},
            {"a glyph for space", [](auto s) { return replace_first(s, "char !", "char  "); }},
            {"a glyph cut short", [](auto s) { return s.substr(0, s.size() - 3 * 11); }},
        },
        [](const std::string& s) { parse_font_sheet(s); });
}

TEST(AssetGeneratorSources, LogoRefusesBrokenLetterArt) {
    // `v_place` captures x so that only y becomes -1, while `l_x` stops after x and leaves y
    // alone.
    const std::string v_place = "letter v (-?[0-9]+) -?[0-9]+", l_x = "letter l -?[0-9]+";
    expect_all_refused(
        logo_source,
        {
            {"past the right edge", [&](auto s) { return replace_re(s, l_x, "letter l 290"); }},
            {"above the top", [&](auto s) { return replace_re(s, v_place, "letter v $1 -1"); }},
            {"no place", [&](auto s) { return replace_re(s, v_place, "letter v"); }},
            {"a ragged row", [](auto s) { return replace_first(s, "#\n", "##\n"); }},
            {"a stray character", [](auto s) { return replace_first(s, "#\n", "x\n"); }},
        },
        [](const std::string& s) { parse_logo_art(s); });
}

}  // namespace
