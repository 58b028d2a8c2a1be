// The game's bitmap font: one glyph file per drawable character in the font folder, drawn
// straight onto the screen.
#pragma once

#include <string>
#include <string_view>

namespace game {

struct GameState;

inline constexpr int glyphAdvance = 8;  // every character, drawn or not, moves the pen this far

// The glyph file of a character (after upper-casing): "A.fnt" .. "Z.fnt", "0.fnt" .. "9.fnt",
// "period.fnt", "comma.fnt", "apos.fnt", "exc.fnt", "ques.fnt"; "" for a character the font
// has no glyph for (space, colon, control characters, lower-case letters before upper-casing).
std::string glyphFile(char character);

// Draws TEXT on the screen with its first glyph's top-left corner at (X, Y), the coordinates
// rounded half to even. Glyphs are read into LETTER from DIRECTORY + "font" (left current) and
// drawn with 0 transparent, clipped to the screen; letters use their upper-case glyphs.
// A missing glyph file is error 53 when its character is first drawn, one whose data exceeds
// LETTER's 164 bytes error 5.
void FONT(GameState& state, std::string_view TEXT, float X, float Y);

// Draws TEXT with FONT centred on x = 160 with its top at Y: the first glyph lands at
// 160 - 4 x (number of characters).
void CENTER(GameState& state, std::string_view TEXT, float Y);

}  // namespace game
