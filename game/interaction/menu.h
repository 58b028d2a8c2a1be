// The title menu: the title picture with "Start Game", "Load Game", "About" and "Quit", the
// pointers beside the selected item, and the letter keys that tint the palette.
#pragma once

#include "game/core/state.h"

namespace game {

// Returns when "Start Game" is chosen; "Quit" ends the program (text mode restored).
void MENU(GameState& state);

}  // namespace game
