// The VGA's colour table and the ports it is reached through.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine/clock.h"

namespace platform {

// The colour table's levels and where its ports stand, as one program hands them to another.
struct DacState {
    std::array<std::uint8_t, 768> levels{};
    std::uint8_t readIndex = 0, writeIndex = 0;
    std::uint8_t readComponent = 0, writeComponent = 0;
};

// The colour table (DAC): 256 entries of 6-bit red, green, blue behind ports 3C7h (read
// index), 3C8h (write index) and 3C9h (data), with the auto-advance after each triple.
class Dac {
public:
    // Each port access charges `clock`.
    explicit Dac(Clock& clock) : clock_(clock) {}
    void setReadIndex(std::uint8_t index);   // OUT 3C7h
    void setWriteIndex(std::uint8_t index);  // OUT 3C8h
    void writeData(std::uint8_t level);      // OUT 3C9h; the low 6 bits are kept
    std::uint8_t readData();                 // IN 3C9h
    // Levels through 3C9h in turn, as that many writeData or readData calls: the same cost and
    // the same result, with the PC entered once for a run of them rather than at each (and
    // still at every moment something falls due in between, such as an input-script line).
    void writeLevels(std::span<const std::uint8_t> levels);
    void readLevels(std::span<std::uint8_t> levels);
    // The whole table, three levels per entry, for rendering (no port cost).
    const std::array<std::uint8_t, 768>& levels() const { return levels_; }
    void loadDefault(int mode);  // the BIOS palette of a mode
    DacState state() const;
    void restore(const DacState& state);

private:
    Clock& clock_;
    std::array<std::uint8_t, 768> levels_{};
    std::uint8_t readIndex_ = 0, writeIndex_ = 0;
    int readComponent_ = 0, writeComponent_ = 0;
};

}  // namespace platform
