// The game program: start-up, title menu, loading screen, the first scene and the main loop.
#pragma once

#include "game/core/state.h"

namespace game {

// Runs the game to its end and returns the exit status: 0 through QUIT or the menu's "Quit",
// 1 when an error ended it.
int runGame(GameState& state);

// The first scene: the palette, the music, the greeting and the first room.
void firstScene(GameState& state);

// The main loop: keys to movement, action and quit; the resting character's idle pictures.
[[noreturn]] void mainLoop(GameState& state);

// One pass of the main loop (for tests): reads a key without waiting and acts on it.
void mainLoopPass(GameState& state);

// "#": the view and position numbers in the 8x8 font at the top of the screen.
void debugDisplay(GameState& state);

}  // namespace game
