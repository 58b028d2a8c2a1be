// Image files the font and the dialogue box read over and over (a glyph for every typed
// character, a portrait frame for every letter and space), kept in the game state once read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace game {

struct GameState;

// Fills `buffer` from image file NAME in the current folder, as loadImage does. The first load
// of a file reads it (so a missing or damaged file raises its error then) and keeps what it
// left in the buffer; later loads of the same file copy that back instead. Names are matched
// without regard to letter case.
void loadKeptImage(GameState& state, std::string_view NAME, std::span<std::uint8_t> buffer);

// TEXT with its letters a..z turned into A..Z (nothing else changes).
std::string upperCase(std::string_view TEXT);

}  // namespace game
