#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace prelude {

// Label text with its colour runs resolved: chars[i] is drawn in palette[colors[i]].
struct StyledText {
    std::u32string chars;
    std::vector<std::uint16_t> colors;
    std::vector<Color> palette;  // palette[0] is the label's own colour
};

// Colour markup inside label text:
//   "[rrggbb]" starts a run in that colour (the label's alpha still applies),
//   "[rrggbbaa]" the same with an alpha of its own, multiplied by the label's,
//   "[-]" ends the innermost run (and is dropped when no run is open),
//   "[[]" is a literal "[" (what EscapeMarkup writes).
// Anything else in brackets, and a bracket that is never closed, is ordinary text: a typo in a
// string table shows up on screen instead of eating the rest of the line.
// With `encoding` false every character is literal.
StyledText ParseMarkup(std::string_view utf8, Color base, bool encoding = true);

// Text that ParseMarkup shows exactly as given: for values inserted into a text that has markup
// of its own (a player's name, a server's message, a size), which must not start or end a colour.
std::string EscapeMarkup(std::string_view text);

// The visible text without its colour codes.
std::string StripMarkup(std::string_view utf8);

}  // namespace prelude
