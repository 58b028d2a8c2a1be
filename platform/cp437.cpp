/*
 * Printable ASCII, 32..126, maps to itself; other codes become a space one way and nullopt the
 * other.
 */
#include "platform/font8x8.h"
namespace platform {
char32_t cp437ToUnicode(std::uint8_t ch) { return ch < 32 || ch > 126 ? U' ' : ch; }
std::string cp437ToUtf8(std::string_view text) { return std::string(text); }
std::optional<std::uint8_t> unicodeToCp437(char32_t ch) { if (ch >= 32 && ch < 127) return static_cast<std::uint8_t>(ch); return std::nullopt; }
}  // namespace platform
