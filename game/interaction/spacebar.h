// The action button and the scenes it starts, and the sleeping scene.
#pragma once

namespace game {

struct GameState;

// The action for the square in front of the player (FACE from MAPX, MAPY): a fireplace (map
// value 54 or 56) gives zoam's remark, and the character's square (NX, NY, whether it is shown
// or not) starts character NPC's conversation: the long one while its counter (NTALK, ATALK,
// JTALK, HTALK, PTALK for characters 1 to 5) is 0, which sets it to 1, and the short line
// after that. Character 3's long conversation ends with zoam thrown out into the town, at
// square (16, 5); character 5's with his transformation and FACE "d".
void SPACEBAR(GameState& state);

// The sleeping scene: the screen fades to black, the sleeping portrait animation plays, and
// the room comes back with the player standing facing down on his square.
void SNOOZE(GameState& state);

}  // namespace game
