// Bytes in memory as a source.
#include <algorithm>
#include <cstring>

#include "flic/flic.h"

namespace flic {

std::size_t MemorySource::read(std::uint8_t* destination, std::size_t n) {
    // The test keeps the unsigned subtraction from wrapping when the position is past the end.
    // With 10 bytes and position 8, asking for 5 returns 2.
    const std::size_t count =
        position_ < bytes_.size() ? std::min<std::size_t>(n, bytes_.size() - position_) : 0;
    if (count) std::memcpy(destination, bytes_.data() + position_, count);
    position_ += static_cast<std::uint32_t>(count);
    return count;
}

}  // namespace flic
