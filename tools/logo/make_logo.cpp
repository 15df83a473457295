// make_logo OUTPUT [SOURCE]: paints the group's logo from its letter outlines (by
// default logo.txt next to this file) into a BMP.

#include "generator_main.h"
#include "logo_art.h"
#include "logo_bmp.h"
#include "logo_paint.h"

int main(int argc, char** argv) {
    return run_generator(argc, argv,
                         {
                             .name = "make_logo",
                             .source_word = "SOURCE",
                             .default_source = DEFAULT_SOURCE,
                             .generate =
                                 [](const std::string& source) {
                                     return encode_logo_bmp(paint_logo(parse_logo_art(source)));
                                 },
                         });
}
