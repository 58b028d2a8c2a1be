// What the game's kernel routines keep between calls: the PC they run on, the calibration of
// DELAY, and the palette library's own working and remembered palettes.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/pc.h"

namespace game {

// One colour-table entry as the palette routines keep it.
struct PALTYPE {
    std::int16_t RED = 0;
    std::int16_t GREEN = 0;
    std::int16_t BLUE = 0;
    std::int16_t GREY = 0;  // written and read by BLEACH only
};
using PaletteTable = std::array<PALTYPE, 256>;

// DELAY's values from one call to the next (all zero until the first call).
struct DelayState {
    std::int32_t SYSFACT = 0;  // passes of the wait loop that fit in one timer tick
    std::int32_t COUNT = 0;
    float T1 = 0, T2 = 0;
    float Z = 0;
};

struct Kernel {
    explicit Kernel(platform::Pc& machine) : pc(machine) {}
    platform::Pc& pc;
    DelayState delay;
    // The palette library's pair: BLEACH works in it; the logo scene and RIPPLE fade with it.
    PaletteTable RGBPAL{};
    PaletteTable PALMEM{};
};

}  // namespace game
