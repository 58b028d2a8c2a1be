// The colour table behind ports 3C7h, 3C8h and 3C9h.
#include "platform/machine/dac.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/machine/cost.h"

namespace platform {

void Dac::setReadIndex(std::uint8_t index) {
    clock_.charge(cost::dacPortNs);
    readIndex_ = index;
    readComponent_ = 0;
}

void Dac::setWriteIndex(std::uint8_t index) {
    clock_.charge(cost::dacPortNs);
    writeIndex_ = index;
    writeComponent_ = 0;
}

void Dac::writeData(std::uint8_t level) {
    clock_.charge(cost::dacPortNs);
    levels_[writeIndex_ * 3 + writeComponent_] = level & 63;
    if (++writeComponent_ == 3) {
        writeComponent_ = 0;
        ++writeIndex_;  // wraps from 255 to 0 as the hardware does
    }
}

std::uint8_t Dac::readData() {
    clock_.charge(cost::dacPortNs);
    const std::uint8_t level = levels_[readIndex_ * 3 + readComponent_];
    if (++readComponent_ == 3) {
        readComponent_ = 0;
        ++readIndex_;
    }
    return level;
}

namespace {

// Six-bit levels into a table, 16 at a time (a whole table is 768 of them).
void putLevels(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    using Levels = std::uint8_t __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Levels block;
        std::memcpy(&block, from + i, 16);
        block &= 63;
        std::memcpy(to + i, &block, 16);
    }
    for (; i < n; ++i) to[i] = from[i] & 63;
}

}  // namespace

void Dac::writeLevels(std::span<const std::uint8_t> levels) {
    while (!levels.empty()) {
        const auto quiet = static_cast<std::size_t>(
            clock_.quietCharges(cost::dacPortNs, static_cast<std::int64_t>(levels.size())));
        if (quiet == 0) {
            writeData(levels.front());
            levels = levels.subspan(1);
            continue;
        }
        // The levels in stretches up to the end of the table, where the index wraps to 0.
        std::size_t at = writeIndex_ * 3u + static_cast<std::size_t>(writeComponent_);
        for (std::size_t done = 0; done < quiet;) {
            const std::size_t n = std::min(quiet - done, levels_.size() - at);
            putLevels(levels_.data() + at, levels.data() + done, n);
            done += n;
            at = (at + n) % levels_.size();
        }
        writeIndex_ = static_cast<std::uint8_t>(at / 3);
        writeComponent_ = static_cast<int>(at % 3);
        clock_.charge(static_cast<std::int64_t>(quiet) * cost::dacPortNs);
        levels = levels.subspan(quiet);
    }
}

void Dac::readLevels(std::span<std::uint8_t> levels) {
    while (!levels.empty()) {
        const auto quiet = static_cast<std::size_t>(
            clock_.quietCharges(cost::dacPortNs, static_cast<std::int64_t>(levels.size())));
        if (quiet == 0) {
            levels.front() = readData();
            levels = levels.subspan(1);
            continue;
        }
        clock_.charge(static_cast<std::int64_t>(quiet) * cost::dacPortNs);
        for (std::size_t i = 0; i < quiet; ++i) {
            levels[i] = levels_[readIndex_ * 3 + readComponent_];
            if (++readComponent_ == 3) {
                readComponent_ = 0;
                ++readIndex_;
            }
        }
        levels = levels.subspan(quiet);
    }
}

namespace {

void setEntry(std::array<std::uint8_t, 768>& levels, int i, int r, int g, int b) {
    levels[i * 3] = static_cast<std::uint8_t>(r);
    levels[i * 3 + 1] = static_cast<std::uint8_t>(g);
    levels[i * 3 + 2] = static_cast<std::uint8_t>(b);
}

// The 16 colours of the CGA set, as the text attributes and the first entries of mode 13h.
constexpr int cga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// The 256-colour BIOS palette: the CGA colours, a grey ramp, then hue circles of 24 hues at
// three brightnesses and three saturations, and black at the end.
void defaultPalette256(std::array<std::uint8_t, 768>& levels) {
    levels.fill(0);
    for (int i = 0; i < 16; ++i) setEntry(levels, i, cga[i][0], cga[i][1], cga[i][2]);
    constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) setEntry(levels, 16 + i, greys[i], greys[i], greys[i]);
    constexpr int brightness[3] = {63, 28, 16};
    constexpr double saturation[3] = {1.0, 0.5, 0.28};
    int index = 32;
    for (int b = 0; b < 3; ++b) {
        for (int s = 0; s < 3; ++s) {
            for (int h = 0; h < 24; ++h) {
                // Hue walk around the colour circle: blue, magenta, red, yellow, green, cyan.
                const double hue = std::fmod(240.0 + h * 15.0, 360.0) / 60.0;
                const double x = 1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0);
                double r = 0, g = 0, bl = 0;
                // clang-format off
                switch (static_cast<int>(hue)) {
                    case 0: r = 1; g = x; break;
                    case 1: r = x; g = 1; break;
                    case 2: g = 1; bl = x; break;
                    case 3: g = x; bl = 1; break;
                    case 4: r = x; bl = 1; break;
                    default: r = 1; bl = x; break;
                }
                // clang-format on
                const double lo = 1.0 - saturation[s];
                auto level = [&](double c) {
                    return static_cast<int>(std::lround((lo + (1 - lo) * c) * brightness[b]));
                };
                setEntry(levels, index++, level(r), level(g), level(bl));
            }
        }
    }
}

// Text modes: the 64 colours of the EGA set in entries 0..63 (the attribute controller points
// the 16 text colours at 0..5, 20, 7 and 56..63).
void defaultPaletteText(std::array<std::uint8_t, 768>& levels) {
    levels.fill(0);
    for (int i = 0; i < 64; ++i) {
        const int r = ((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21;
        const int g = ((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21;
        const int b = (i & 1) * 42 + ((i >> 3) & 1) * 21;
        setEntry(levels, i, r, g, b);
    }
}

}  // namespace

DacState Dac::state() const {
    return {levels_, readIndex_, writeIndex_, static_cast<std::uint8_t>(readComponent_),
            static_cast<std::uint8_t>(writeComponent_)};
}

void Dac::restore(const DacState& state) {
    levels_ = state.levels;
    readIndex_ = state.readIndex;
    writeIndex_ = state.writeIndex;
    readComponent_ = state.readComponent;
    writeComponent_ = state.writeComponent;
}

void Dac::loadDefault(int mode) {
    if (mode == 0x13)
        defaultPalette256(levels_);
    else
        defaultPaletteText(levels_);
    readIndex_ = writeIndex_ = 0;
    readComponent_ = writeComponent_ = 0;
}

}  // namespace platform
