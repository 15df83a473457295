#pragma once
// The outline of the logo's letters, as drawn in logo.txt: which pixels of the 302 x 64
// picture belong to a letter. Colour, bevel and depth are added by paint_logo.

#include <string_view>
#include <vector>

struct LogoMask {
    static constexpr int width = 302;
    static constexpr int height = 64;

    std::vector<bool> on = std::vector<bool>(width * height);  // row-major, top row first

    // Pixels beyond the picture count as background, so edge tests need no bounds checks.
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x];
    }
};

// Reads logo.txt: each letter is a header "letter C X Y" (C names it, X and Y place its
// top-left corner) followed by rows of '.' and '#' of one width, ended by a blank line
// or the end of the file; lines starting with ';' between letters are notes. Throws
// std::runtime_error naming the offending line, also for a letter reaching outside the
// picture.
LogoMask parse_logo_art(std::string_view source);
