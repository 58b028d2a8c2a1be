// Locations: the map file of each one, its loader and the doors between them.
//
// A location map is the text file DIRECTORY + "data\" + LOC + ".map": SIZEX, SIZEY, then
// SIZEY x SIZEX tile numbers row by row, read as formatted numbers (blanks, commas and line
// ends separate them). Six locations exist: the town "tavro" and the houses "house_n" and
// "house_n1" .. "house_n4".
#pragma once

#include <cstdint>
#include <string>

namespace game {

struct GameState;

// The largest map: columns and rows 0..60 of MAP.
inline constexpr int mapSquares = 61;

// Loads the map of LOC into SIZEX, SIZEY and MAP. MAP is not cleared first: squares outside
// the new size keep what the previous map left there, and row and column -1 stay as they are.
// The view, the player and the character are the caller's to set.
//
// Errors: no such file 53; a file that ends before all its tiles are read 62 (the rows before
// stay written); a number too large for a float is the reader's overflow, 6. A size of 62 or
// more cannot be held and is error 9 before any tile is read; a size below 1 reads no squares,
// and a fraction counts its whole squares only (2.5 reads columns 0 and 1). Tile numbers are kept
// as read; one outside -1..72 is error 9 when it is drawn (see DRAWMAP).
void DOMAP(GameState& state);

// The door for the player's square in LOC. On a door it returns the new location's name,
// moves MAPX and MAPY (the caller passes the state's own) and sets the view, the window
// square, the character-present flag, NX, NY and, entering a house, NPC. Anywhere else it
// returns "" and changes nothing.
std::string GETNEWLOC(GameState& state, const std::string& LOC, std::int16_t& MAPX,
                      std::int16_t& MAPY);

}  // namespace game
