// Player movement: one square per arrow key, shown as ten walking frames that either scroll
// the map under a player who stays on his window square or slide the player over a still map.
#pragma once

namespace game {

struct GameState;

// The four steps. Each turns the player (FACE "d", "u", "l", "r"), tests the target square
// (solid tiles block every way, the bed blocks up and down, so do the character's square
// whether the character is shown or not, a step down from the bed and a step left from
// column 0), plays the walking frames with DELAY 25 each and updates the position. A key
// waiting late in a step chains the next one: MOVEDOWN (only for the down arrow) and MOVEUP go
// on by themselves, MOVELEFT and MOVERIGHT return early to let the main loop read it. Steps up
// and down end with COLDEC (blocked ones too); steps left and right start the sleeping scene
// (upcalls.SNOOZE) when the player then stands on the bed.
//
// The view scrolls down while 5 <= MAPY < SIZEY - 5, up while 6 <= MAPY <= SIZEY - 5, right
// while 8 <= MAPX <= SIZEX - 5 and left while 9 <= MAPX <= SIZEX - 5; elsewhere the sprite
// moves. Scrolling right thus takes the view up to four columns past the map's right edge, so
// a step left from the window's centre column (8) scrolls back whatever MAPX is, which brings
// the view inside the map again instead of leaving the player a column left of the centre.
void MOVEDOWN(GameState& state);
void MOVEUP(GameState& state);
void MOVELEFT(GameState& state);
void MOVERIGHT(GameState& state);

// The door of the player's square, if there is one: loads the new location (GETNEWLOC, DOMAP),
// fades out, draws it with the standing player (facing down or up only) and fades in, with the
// game's palette pair RGBPAL/PALMEM.
void COLDEC(GameState& state);

}  // namespace game
