// What the terminal backend's tests share: the 16 text colours a terminal shows and the BIOS
// colour table that holds them, which the screen tests and the backend's children draw with.
#pragma once

#include <array>
#include <cstdint>

namespace terminal_test {

using Rgb = std::uint32_t;

constexpr std::array<Rgb, 16> standardColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The BIOS text colour table: the 16 colours at the entries the text modes use.
inline std::array<std::uint8_t, 768> defaultDac() {
    constexpr int entries[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    std::array<std::uint8_t, 768> dac{};
    for (int i = 0; i < 16; ++i) {
        for (int k = 0; k < 3; ++k) {
            dac[entries[i] * 3 + k] = ((standardColours[i] >> (16 - 8 * k)) & 0xFF) >> 2;
        }
    }
    return dac;
}

}  // namespace terminal_test
