// The start-up sequence: the text-mode checks of the configuration and the folders, the sound
// card's environment, the essential files, then the logo scene, the splash and the intro.
#pragma once

#include <cstdint>

#include "game/core/state.h"

namespace game {

// The title and credit line of the start-up screen's bar (46 characters).
inline constexpr const char* startupTitle = "Tavro  -  a demo of things to come, 1996-1997.";

// Runs the whole start-up; returns in mode 13h with ERRTRAP armed and both buffers empty.
void STARTUPS(GameState& state);

// The sound card's port base address from the BLASTER variable: the address, or 0 when the
// variable is not set, -1 when it names no port, -2 for a DMA channel outside 0..7.
std::int16_t GETBLASTERADDR(platform::Pc& pc);

// The logo scene: the face painted column by column from check.dat while it blinks and
// talks, until a key is pressed.
void MEMCHECK(GameState& state);

}  // namespace game
