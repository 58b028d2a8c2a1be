// The PC's character set: an 8x8 font of our own for all 256 characters of code page 437,
// and the mapping of code page 437 to Unicode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace image {

// 8 bytes per character, top row first; bit 7 is the leftmost pixel.
const std::array<std::uint8_t, 256 * 8>& font8x8();

// The Unicode character that code page 437 character `ch` shows (control codes 1..31 as
// their graphic forms: 1 is U+263A, 24 is U+2191, ...; 0 as a space).
char32_t cp437ToUnicode(std::uint8_t ch);
// Appends the UTF-8 encoding of a Unicode character.
void appendUtf8(std::string& out, char32_t ch);
// Code page 437 text as UTF-8.
std::string cp437ToUtf8(std::string_view text);
// The code page 437 character for a Unicode character, if there is one.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

}  // namespace image
