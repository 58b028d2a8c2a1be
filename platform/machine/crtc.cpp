// The CRTC registers behind ports 3D4h and 3D5h.
#include "platform/machine/crtc.h"

#include "platform/machine/cost.h"

namespace platform {

void Crtc::select(std::uint8_t index) {
    clock_.charge(cost::crtcPortNs);
    // Keeps the low five bits so the index stays within the 32 registers: 29h selects register 9.
    index_ = index & 31;
}

void Crtc::write(std::uint8_t value) {
    clock_.charge(cost::crtcPortNs);
    regs_[index_] = value;
}

std::uint8_t Crtc::read() {
    clock_.charge(cost::crtcPortNs);
    return regs_[index_];
}

void Crtc::restore(std::uint8_t index, const Registers& registers) {
    index_ = index;
    regs_ = registers;
}

void Crtc::reset(int mode) {
    regs_.fill(0);
    // The low five bits hold the scan lines per row less one: 41h gives two, 4Fh sixteen.
    regs_[9] = mode == 0x13 ? 0x41 : mode == 0x12 ? 0x40 : 0x4F;
}

}  // namespace platform
