/*
 * Builds one shared table on the first call: codes 33 to 126 get the same hollow box, the others
 * stay blank.
 */
#include "platform/font8x8.h"
namespace platform {
const std::array<std::uint8_t, 256 * 8>& font8x8() {
    static const std::array<std::uint8_t, 256 * 8> font = [] {
        std::array<std::uint8_t, 256 * 8> f{};
        for (int c = 33; c < 127; ++c) { f[c * 8 + 1] = 0x7C; f[c * 8 + 6] = 0x7C; for (int r = 2; r < 6; ++r) f[c * 8 + r] = 0x44; }
        return f;
    }();
    return font;
}
}  // namespace platform
