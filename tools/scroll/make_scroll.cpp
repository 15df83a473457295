// make_scroll OUTPUT [SOURCE]: writes the scroller's text, checked, from its source
// (by default message.txt next to this file).

#include "generator_main.h"
#include "scroll_text.h"

int main(int argc, char** argv) {
    return run_generator(argc, argv,
                         {
                             .name = "make_scroll",
                             .source_word = "SOURCE",
                             .default_source = DEFAULT_SOURCE,
                             .generate =
                                 [](const std::string& source) {
                                     const std::string text = compose_scroll_text(source);
                                     return std::vector<unsigned char>(text.begin(), text.end());
                                 },
                         });
}
