// make_font OUTPUT [SOURCE]: draws the scroller font from its text art (by default
// font.txt next to this file) into a BMP.

#include "font_bmp.h"
#include "font_sheet.h"
#include "generator_main.h"

int main(int argc, char** argv) {
    return run_generator(
        argc, argv,
        {
            .name = "make_font",
            .source_word = "SOURCE",
            .default_source = DEFAULT_SOURCE,
            .generate =
                [](const std::string& source) { return encode_font_bmp(parse_font_sheet(source)); },
        });
}
