// One key as the PC's BIOS reports it.
#pragma once

#include <cstdint>

namespace platform {

// One key as the BIOS keyboard buffer holds it: the ASCII code (0 for an extended key)
// and the PC/XT scan code.
struct BiosKey {
    std::uint8_t ascii = 0;
    std::uint8_t scan = 0;
    bool operator==(const BiosKey&) const = default;
};

}  // namespace platform
