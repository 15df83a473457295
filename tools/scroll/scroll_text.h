#pragma once
// Turns the editable scroller source into the one-line text the show scrolls.

#include <string>
#include <string_view>

// Source: paragraphs separated by blank lines, each paragraph one part whose lines are
// joined with single spaces; lines starting with ';' are notes for the editor. Returns
// the parts laid out with their gaps, or throws std::runtime_error telling the editor
// which part breaks which rule (length, characters, spacing).
std::string compose_scroll_text(std::string_view source);
