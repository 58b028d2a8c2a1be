// The game's music: a MIDI file handed to the resident music driver, which plays it in the
// background for the rest of the run.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/core/state.h"

namespace game {

inline constexpr std::uint32_t musicFileLimit = 65535;

// Loads FILENAME (".MID" added when it has no dot) from the current folder into the music
// block and starts the driver on it. Only with SOUND "y". A missing or empty file gives no
// music (and no empty file is left behind); a file over 65535 bytes gives no music either.
void LOADANDPLAYMIDI(GameState& state, std::string_view FILENAME, std::vector<std::int16_t>& MIDI);

}  // namespace game
