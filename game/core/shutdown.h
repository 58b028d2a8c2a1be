// The ways the game ends: the error traps, the run-time report for errors before any trap is
// armed, and QUIT.
#pragma once

#include "game/core/state.h"

namespace game {

inline constexpr int exitNormal = 0;
inline constexpr int exitError = 1;

// Ends the program for a platform error, through the armed trap (ERRTRAP, PALNF, TEXTNF) or,
// when none is armed yet, the standard run-time report. Never returns.
[[noreturn]] void endWithError(GameState& state, const platform::BasicError& error);

// The game's one normal way out: the ripple, text mode, the closing text. Never returns.
[[noreturn]] void QUIT(GameState& state);

// Keeps the last text on the screen until the user has read it: waits for a key (the user's
// or the input script's, so a scripted run can photograph the screen) or for the window to
// close. Returns when no key can come any more.
void holdScreen(platform::Pc& pc);

}  // namespace game
