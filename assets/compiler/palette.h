// Palettes: the text source they are made from and the palette file the game reads.
//
// Palette file: 256 text records, one per entry 0..255, each on a line of its own ending in CR
// LF. Characters 1-3 hold the red level, 4-6 green and 8-10 blue, three digits each with
// leading zeros; character 7 is a blank (the game never reads it). "063000 021" is red 63,
// green 0, blue 21.
//
// Source (one palette per file, lines in any order; '#' starts a comment, which names the
// entries of its line in the contact sheet):
//   output data/load.pal                     where the file goes in the game folder
//   copy 0..111 tavro                        entries taken from another palette source
//   35 8 6 22 # message band                 one entry: index, red, green, blue (levels 0..63)
//   ramp 16..31 0 0 0 -> 63 63 63 # grey     stops spread evenly from the first to the last entry
//   loop 112..254 a b c -> d e f -> ...      stops spread evenly round a closed loop: after the
//                                            last entry the colours run on into the first
// Every entry must be set; one set twice is an error, except an entry taken by `copy`, which a
// later line may set again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/compiler/source_error.h"

namespace assets {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;  // 6-bit levels, 0..63
    bool operator==(const Rgb&) const = default;
};

// A run of entries that one source line set, with the name its comment gave it.
struct PaletteRange {
    int first = 0;
    int last = 0;
    std::string name;
};

struct Palette {
    std::string name;    // the source's stem: "tavro", "load"
    std::string output;  // its file in the game folder: "tavro.pal"
    std::array<Rgb, 256> entries{};
    std::vector<PaletteRange> ranges;  // in index order
};

// The 8-bit level a 6-bit one shows as on screen.
inline std::uint8_t level8(std::uint8_t level6) {
    return static_cast<std::uint8_t>((level6 << 2) | (level6 >> 4));
}

// Finds another palette by name (for `copy`); nullptr when there is none.
using PaletteLookup = std::function<const Palette*(const std::string& name)>;

Palette parsePalette(const SourceText& source, const std::string& name,
                     const PaletteLookup& lookup);

// The palette file's text.
std::string paletteFile(const Palette& palette);

// The names of the palettes `source` copies from, for ordering.
std::vector<std::string> paletteDependencies(const SourceText& source);

}  // namespace assets
