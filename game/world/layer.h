// The animated layer: what stands in front of the player, drawn into BUFFER2 after the player
// sprite.
#pragma once

namespace game {

struct GameState;

// Redraws over the player, into BUFFER2: the foliage overlay at the sprite's feet while the
// player's square is foliage (RUSTLE in animation frame 0, RUSTLE2 in frames 1 and 2); the
// foreground squares on and beside the player's square that FACE selects, shifted by OFFSET
// (the frame's scroll offset, on FACE's axis); and the character when it stands on one of the
// squares below that FACE selects and PRESENT is "y", at its square's place without the offset.
//
//   FACE  foreground squares (in order)                       character squares (in order)
//   "d"   (MAPX, MAPY)                                        (MAPX, MAPY + 2)
//   "u"   (MAPX, MAPY)                                        (MAPX, MAPY + 1)
//   "l"   (MAPX - 1, MAPY), (MAPX, MAPY)                      (MAPX - 1, MAPY + 1), (MAPX, MAPY +
//   1) "r"   (MAPX + 1, MAPY), (MAPX, MAPY), (MAPX, MAPY - 1),   (MAPX + 1, MAPY + 1), (MAPX, MAPY
//   + 1)
//         (MAPX + 1, MAPY - 1)
//
// During a step MAPX, MAPY, X and Y still hold the square being left and PUTX, PUTY the
// sprite's place. ANIMATION is read as DRAWMAP left it, one frame on from the picture's own.
void LAYER(GameState& state, float OFFSET);

}  // namespace game
