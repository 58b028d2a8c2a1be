// What the palette tests share: the colour table read without port traffic, a test palette
// with levels across the whole range, and a calibrated machine showing it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

#include "../support/test_pc.h"
#include "game/core/kernel.h"
#include "game/core/timing.h"
#include "platform/pc/pc.h"
#include "tests/core/test_machine.h"

namespace palette_test {

struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

inline Rgb dacEntry(platform::Pc& pc, int i) {
    const auto& levels = pc.dac().levels();
    return {levels[i * 3], levels[i * 3 + 1], levels[i * 3 + 2]};
}

inline Rgb tableEntry(const game::PaletteTable& table, int i) {
    const game::PALTYPE& e = table[static_cast<std::size_t>(i)];
    return {e.RED, e.GREEN, e.BLUE};
}

// A palette whose entries differ and whose channels reach 0 and 63.
inline Rgb testColour(int i) {
    return {i % 64, (i * 5 + 7) % 64, 63 - (i * 3) % 64};
}

inline void loadTestPalette(platform::Pc& pc) {
    pc.dac().setWriteIndex(0);
    for (int i = 0; i < 256; ++i) {
        const Rgb c = testColour(i);
        pc.dac().writeData(static_cast<std::uint8_t>(c.red));
        pc.dac().writeData(static_cast<std::uint8_t>(c.green));
        pc.dac().writeData(static_cast<std::uint8_t>(c.blue));
    }
}

// A machine whose DELAY is calibrated, showing the test palette (in mode 13h for `graphics`).
class PaletteFixture : public testing::Test {
protected:
    explicit PaletteFixture(bool graphics) {
        game::DELAY(kernel, 1);
        if (graphics) m.pc.video().setMode(0x13);  // before the palette: a mode set resets it
        loadTestPalette(m.pc);
    }
    std::int64_t timeOf(const std::function<void()>& action) {
        return testing_pc::machineTimeOf(m.pc, action);
    }
    kernel_test::Machine m;
    game::Kernel& kernel = m.kernel;
};

}  // namespace palette_test
