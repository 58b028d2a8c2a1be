// The VGA's CRT controller registers that the programs set to move the picture.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

class Pc;

// CRTC registers 8 (preset row scan) and 9 (maximum scan line) behind ports 3D4h/3D5h. They
// displace the presented picture; video memory is unchanged.
class Crtc {
public:
    void select(std::uint8_t index);  // OUT 3D4h
    void write(std::uint8_t value);   // OUT 3D5h
    std::uint8_t read();              // IN 3D5h
    std::uint8_t reg(int index) const { return regs_[index & 31]; }
    void reset(int mode);

private:
    friend class Pc;
    explicit Crtc(Pc& pc) : pc_(pc) {}
    Pc& pc_;
    std::uint8_t index_ = 0;
    std::array<std::uint8_t, 32> regs_{};
};

}  // namespace platform
