// The VGA's colour table and the ports it is reached through.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace platform {

class Pc;

// The colour table (DAC): 256 entries of 6-bit red, green, blue behind ports 3C7h (read
// index), 3C8h (write index) and 3C9h (data), with the auto-advance after each triple.
class Dac {
public:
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

private:
    friend class Pc;
    explicit Dac(Pc& pc) : pc_(pc) {}
    Pc& pc_;
    std::array<std::uint8_t, 768> levels_{};
    std::uint8_t readIndex_ = 0, writeIndex_ = 0;
    int readComponent_ = 0, writeComponent_ = 0;
};

}  // namespace platform
