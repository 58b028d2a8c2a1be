// Fades over a range of colour-table entries, and the colour transforms built on the palette
// routines. A fade works on a pair of tables the caller passes: RGBPAL, the levels on the
// screen, and PALMEM, the remembered colours (FADEOUT fills it, FADEIN returns to it).
#pragma once

#include <cstdint>
#include <string_view>

#include "game/core/kernel.h"

namespace game {

// Which channels a fade moves; the others are rewritten each step at their starting levels.
// 0 all, 1 green and blue, 2 red and blue, 3 red and green, 4 blue, 5 green, 6 red, any
// other value none (the fade still takes its 64 steps).
struct FadeChannels {
    bool red = false, green = false, blue = false;
};
FadeChannels fadeChannels(std::int16_t KEEPCOLOR);

// Remembers entries RANGESTART..RANGEEND in PALMEM, then takes every moving level one step
// toward 0 in each of 64 steps, writing the range and waiting DELAY 5 after each. EXIT "y"
// returns after the first step. A range that leaves 0..255 is error 9.
void FADEOUT(Kernel& kernel, std::int16_t KEEPCOLOR, std::int16_t RANGESTART, std::int16_t RANGEEND,
             PaletteTable& RGBPAL, PaletteTable& PALMEM, std::string_view EXIT);

// Raises the range toward PALMEM in 64 steps so that levels from black all arrive together at
// the last step; a level never falls (one above its target stays). Each step writes the range
// and waits DELAY 5; EXIT "y" returns after the first step.
void FADEIN(Kernel& kernel, std::int16_t KEEPCOLOR, std::int16_t RANGESTART, std::int16_t RANGEEND,
            PaletteTable& RGBPAL, PaletteTable& PALMEM, std::string_view EXIT);

// Turns all 256 entries to their grey level (the mean of the three, rounded toward zero) in 43
// passes of one level each, shown through the SETPALETTE tint COLOR. Works in the kernel's own
// PALMEM; a tint name SETPALETTE does not know writes nothing.
void BLEACH(Kernel& kernel, std::string_view COLOR);

// The palette entry of the see-through panel for a blue level: 158 for the darkest band down
// to 146 for the brightest (bands of five levels), 0 for 65 and above.
std::int16_t BLUESHADE(std::int16_t BLUE);

}  // namespace game
