// The map renderer: the window of the current location, its animated tiles and its character,
// drawn into BUFFER1 and copied to BUFFER2, where a frame is then finished (player sprite,
// LAYER) and copied to the screen.
#pragma once

#include <cstdint>
#include <span>

namespace game {

struct GameState;

inline constexpr int squarePixels = 20;
inline constexpr int windowColumns = 16;
inline constexpr int windowRows = 10;
inline constexpr int characterRise = 12;  // a 32-row character reaches this far above its square
inline constexpr std::int16_t emptyColour = 16;

// The sprite of the location's character: character 1 shows NPCS(1) in animation frame 0 and
// NPC1B in frames 1 and 2; every other character its NPCS slot (error 9 outside 0..6).
std::span<const std::uint8_t> characterSprite(const GameState& state);

// Redraws BUFFER1 from the map with every square shifted by (XOFFSET, YOFFSET) pixels, then
// copies it to BUFFER2 and advances ANIMATION (0, 1, 2, 0, ...). The window's 16 x 10 squares
// are drawn with one more row or column on the side FACE names ("d" below, "u" above, "l" to
// the left, "r" to the right; any other FACE draws the window only): the squares that slide in
// while the view scrolls that way. The character is drawn right after its square while
// PRESENT is "y". After every square the keyboard is polled once: Esc calls upcalls.QUIT (the
// program simply ends when none is set), any other key is thrown away.
//
// A drawn square outside MAP, or a tile number outside -1..72, is error 9.
void DRAWMAP(GameState& state, std::int16_t XOFFSET, std::int16_t YOFFSET);

// DRAWMAP shifted along the axis FACE moves on: (0, OFFSET) for "d" and "u", (OFFSET, 0) for
// "l" and "r". Any other FACE draws nothing.
void SCROLL(GameState& state, std::int16_t OFFSET);

}  // namespace game
