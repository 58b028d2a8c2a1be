// The bitmap font's glyph files and text laid out as the game lays it out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "assets/compiler/build.h"

namespace assets {

// The stem of the glyph file that draws `c` ("A" for 'a' and 'A', "period" for '.'), or
// nothing for characters the font does not draw (they still take their 8 pixels).
std::optional<std::string> glyphStem(char c);
// The 41 stems: A..Z, 0..9, period, comma, apos, exc, ques.
const std::vector<std::string>& glyphStems();

inline constexpr int glyphAdvance = 8;

// Draws `text` with the glyphs compiled in this run, first glyph's top-left at (x, y), index 0
// transparent, 8 pixels per character; returns false when a glyph is missing.
bool drawText(Image& onto, const Build& build, const std::string& text, int x, int y);
// x of the first glyph of `text` centred on the screen: 160 - 4 x length.
inline int centredX(const std::string& text) {
    return 160 - 4 * static_cast<int>(text.size());
}

}  // namespace assets
