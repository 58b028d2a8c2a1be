// What the operations that gave the original its pace cost in machine time.
//
// The programs were paced by how long a PC of their day took for a few operations, not by a
// clock. Machine time charges these costs; in real-clock mode the PC pays them by sleeping,
// in virtual-clock mode time just advances. One table serves both, so a headless run paces
// as a window would.
#pragma once

#include <cstdint>

namespace platform::cost {

// One access of a colour-table port (an index write to 3C7h/3C8h or a level through 3C9h).
// A fade step moves 769 of them; a loading-screen colour rotation about 1150.
inline constexpr std::int64_t dacPortNs = 6'000;
// One formatted item read from a text file (INPUT #): the interpreter's parse of a number.
// The logo scene reads 18256 of them and polls the keyboard after each while it paints, so
// this and keyPollNs together set its length (about 16 seconds).
inline constexpr std::int64_t itemReadNs = 100'000;
// One keyboard poll that does not wait (INKEY$). The game's main loop counts its passes to
// time the resting character's idle pictures, so this sets their pace.
inline constexpr std::int64_t keyPollNs = 800'000;
// Drawing one square of the map: its tile's put and the renderer's own work around it. A
// window of 176 squares takes about 9 ms, so a walking frame lasts about 35 ms and a key
// pressed while the map is drawn (Esc ends the game then) has a real chance of being seen.
inline constexpr std::int64_t mapSquareNs = 50'000;
// One CRTC register access (ports 3D4h/3D5h).
inline constexpr std::int64_t crtcPortNs = 2'000;

}  // namespace platform::cost
