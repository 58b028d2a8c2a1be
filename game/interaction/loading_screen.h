// The loading screen: every character sprite and tile graphic is read into the game state
// once, after the title menu, while a picture with cycling colours, a growing progress bar and
// a smiley are shown.
#pragma once

namespace game {

struct GameState;

// Where the loading screen draws (screen pixels).
inline constexpr int barStartX = 80;
inline constexpr int barRowSprites = 32;  // one bar piece per sprite file
inline constexpr int barRowTiles = 47;    // one per tile file
inline constexpr int smileyX = 144, smileyY = 127;
inline constexpr int firstCycledColour = 112, lastCycledColour = 254;

// The whole loading screen: showLoadingScreen, then the buffers are released for the closing
// RIPPLE and re-created empty (zero-filled) after it.
void LOADDATA(GameState& state);

// The loading screen up to the key that ends it: DIRECTORY + "data\load.pal" and
// "pics\load.pic" faded in; the bar piece, the 29 player sprites, the five characters and the
// second picture of the first from "sprites"; tiles 00..72 and the 17 extra frames from "map";
// the 23 smiley frames; then "Ding.  Loading completed." on a band of colour 35, until a key
// (which is consumed). After every file but the five characters, and while waiting, colours
// 112..254 rotate five places; while the files load a bar piece is also put one pixel further
// right, on row 32 for sprites and row 47 for tiles. A missing file is error 53, a damaged one
// 54 or 62, one too large for its array (or a block that does not fit the screen) 5.
void showLoadingScreen(GameState& state);

}  // namespace game
