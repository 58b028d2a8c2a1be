// The four primitives every frame is composed with, and INITLIB, which makes them ready.
// Numbers are 16-bit as the game passes them; a colour is the low 8 bits of its number.
#pragma once

#include <cstdint>
#include <span>

#include "game/graphics/surface.h"
#include "platform/pc/pc.h"

namespace game {

// Sets all 64000 bytes of the surface to COL.
void BLASTCLS(SurfaceView surface, std::int16_t COL);

// Copies all 64000 bytes from one surface to another.
void BLASTCOPY(ConstSurfaceView from, SurfaceView to);

// Sets pixel (XPOS, YPOS) to COL without clipping: the caller keeps the pixel on the surface.
// The address is y * 320 + x in 16 bits, as the primitive forms it; an address past the
// surface's 64000 bytes is not written.
void BLASTPSET(SurfaceView surface, std::int16_t XPOS, std::int16_t YPOS, std::int16_t COL);

// Draws a sprite block with its top-left pixel at (XPOS, YPOS). Pixels equal to the low byte
// of ICOL are not drawn, nor are pixels off the surface; the block's pixels are walked in
// order whether drawn or not, so clipped and transparent pixels keep the rows aligned. Only
// the rows the array really holds are drawn, so a short array is never read past its end.
void BLASTPUT(SurfaceView to, std::span<const std::uint8_t> block, std::int16_t XPOS,
              std::int16_t YPOS, std::int16_t ICOL);

// Makes the primitives ready at start-up, printing its progress: 15 dots on the current text
// line, with no line end.
void INITLIB(platform::Pc& pc);

}  // namespace game
