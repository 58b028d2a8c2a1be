// Palette files and the routines that read or write one colour-table entry. All access goes
// through the colour-table ports: an index write, then red, green and blue; the index advances
// after each triple.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/core/kernel.h"

namespace game {

// The levels of one record of a palette file: characters 1-3 red, 4-6 green, 8-10 blue
// (character 7 is not read). Each field is the decimal number found there (blanks ignored,
// no digits give 0), rounded down; a field that runs past the end of the record takes what is
// there. A value that does not fit 16 bits is error 6. GREY is left 0.
PALTYPE parsePaletteRecord(std::string_view record);

// Sets all 256 colour-table entries from a palette file of 256 text records, each written as
// soon as it is read. Closes every open file first, even when FILE cannot be opened. Fewer than
// 256 records is error 62, with the entries before it already set.
void LOADPAL(platform::Pc& pc, std::string_view FILE);

// Reads colour-table entry COLOUR.
void GETPALETTE(platform::Pc& pc, std::int16_t COLOUR, std::int16_t& RED, std::int16_t& GREEN,
                std::int16_t& BLUE);
// GET.PAL: the same with the index last.
void GET_PAL(platform::Pc& pc, std::int16_t& R, std::int16_t& G, std::int16_t& B, std::int16_t C);
// WRITE.PAL: writes levels R, G, B to entry C (the low 8 bits of each are sent).
void WRITE_PAL(platform::Pc& pc, std::int16_t R, std::int16_t G, std::int16_t B, std::int16_t C);

// Writes entry COLOUR through a tint: "red" (RED, 0, 0), "green" (0, GREEN, 0), "blue"
// (0, 0, BLUE), "gray" (RED, GREEN, BLUE), "purple" (RED, 0, BLUE), "yellow" (RED, GREEN, 0).
// The name is compared exactly; any other name writes nothing.
void SETPALETTE(platform::Pc& pc, std::int16_t COLOUR, std::int16_t RED, std::int16_t GREEN,
                std::int16_t BLUE, std::string_view COLOR);

}  // namespace game
