// The screen operations the game takes from the BASIC graphics statements: PUT with PSET (an
// opaque block), GET (capture a rectangle into a block), LINE and LINE ... ,BF. Coordinates
// are pixels; a colour is the low 8 bits of its number.
#pragma once

#include <cstdint>
#include <span>

#include "game/graphics/surface.h"

namespace game {

// Draws a block opaquely with its top-left pixel at (x, y). Error 5 (illegal function call)
// when the block does not lie wholly on the surface or the array does not hold all of it.
void putBlock(SurfaceView to, std::span<const std::uint8_t> block, int x, int y);

// Captures the rectangle between two corners (both included, in any order) into a block:
// header, then the pixels row by row. Error 5 when a corner is off the surface or the array is
// shorter than the block.
void getBlock(ConstSurfaceView from, int x1, int y1, int x2, int y2, std::span<std::uint8_t> block);

// A line from (x1, y1) to (x2, y2), both ends included; only its pixels on the surface are
// drawn. A sloped line takes Bresenham's pixels.
void drawLine(SurfaceView to, int x1, int y1, int x2, int y2, std::int16_t colour);

// A filled box between two corners (both included, in any order), clipped to the surface.
void fillBox(SurfaceView to, int x1, int y1, int x2, int y2, std::int16_t colour);

}  // namespace game
