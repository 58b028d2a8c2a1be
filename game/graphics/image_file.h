// Image files: a 7-byte header (the mark FDh, the segment and offset the data was saved from,
// the length n) and n bytes of data — one sprite block, or the 64000 bytes of the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pc/pc.h"

namespace game {

inline constexpr std::uint8_t imageMark = 0xFD;
inline constexpr std::size_t imageHeaderBytes = 7;

// Loads the data of image file FILE into the start of `array`; the stored address is ignored.
// Error 53 for a missing file, 54 when the first byte is not FDh, 5 when the data does not fit
// the array, 62 when the file ends before its data does.
void loadImage(platform::Pc& pc, std::string_view FILE, std::span<std::uint8_t> array);

// Loads image file FILE to the address it was saved from. The game's full-screen pictures
// were saved from the screen (segment A000h, offset 0); a stored address outside the screen,
// or data that would run past its 64000 bytes, is error 5.
void loadImageToScreen(platform::Pc& pc, std::string_view FILE);

}  // namespace game
