// The VGA's CRT controller registers that the programs set to move the picture.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/clock.h"

namespace platform {

// CRTC registers 8 (preset row scan) and 9 (maximum scan line) behind ports 3D4h/3D5h. They
// displace the presented picture; video memory is unchanged.
class Crtc {
public:
    using Registers = std::array<std::uint8_t, 32>;
    // Each port access charges `clock`.
    explicit Crtc(Clock& clock) : clock_(clock) {}
    void select(std::uint8_t index);  // OUT 3D4h
    void write(std::uint8_t value);   // OUT 3D5h
    std::uint8_t read();              // IN 3D5h
    std::uint8_t reg(int index) const { return regs_[index & 31]; }
    void reset(int mode);
    // The selected register and all of them, and both put back as another program left them.
    std::uint8_t index() const { return index_; }
    const Registers& registers() const { return regs_; }
    void restore(std::uint8_t index, const Registers& registers);

private:
    Clock& clock_;
    std::uint8_t index_ = 0;
    Registers regs_{};
};

}  // namespace platform
