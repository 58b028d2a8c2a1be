// What a tile number means: the classes the renderer, the layer, the movement routines and the
// action button test. The classes overlap (28 is the bed and a foreground tile; 54 is solid,
// animated and a fireplace); a number in no class is plain ground. A map square holds its tile
// number as a float; a class holds only whole numbers, so 28.5 is in none of them.
#pragma once

#include <cstdint>
#include <span>

namespace game {

struct GameState;

inline constexpr float emptyTile = -1;  // nothing drawn: the buffer's background shows
inline constexpr int lastTile = 72;     // tiles 0..72 have graphics

bool isFoliage(float tile);     // 1: the foliage overlay covers the player's feet
bool isSolid(float tile);       // no step onto it, in any direction
bool isBed(float tile);         // 28: solid up and down, the sleeping scene left and right
bool isForeground(float tile);  // drawn again over a player on or beside it
bool isAnimated(float tile);    // drawn in three frames, one per map redraw
bool isFireplace(float tile);   // facing one, the action button gives a remark

// A float used as an array index, rounded half to even as the game converts it. A value that
// no array could be indexed by (beyond 16 bits, infinite, not a number) is error 9 like any
// other index outside the array's bounds.
int subscript(double value);

// The sprite block of tile number `tile` in animation frame `frame` (0..2): frame 0 is the
// tile's own slot, frames 1 and 2 of an animated tile the extra frames it loaded. Error 9 for
// a tile number outside 0..72.
std::span<const std::uint8_t> tileFrame(const GameState& state, float tile, int frame);

}  // namespace game
