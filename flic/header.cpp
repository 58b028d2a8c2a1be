// The 128-byte file header.
#include <algorithm>

#include "flic/bytes.h"
#include "flic/flic.h"

namespace flic {

std::optional<FileHeader> parseHeader(std::span<const std::uint8_t, headerSize> bytes) {
    const std::uint8_t* p = bytes.data();
    FileHeader header;
    header.size = bytes::get32(p);
    header.magic = bytes::get16(p + 4);
    if (header.magic != magicFli && header.magic != magicFlc) return std::nullopt;
    header.frames = bytes::get16(p + 6);
    header.width = bytes::get16(p + 8);
    header.height = bytes::get16(p + 10);
    header.depth = bytes::get16(p + 12);
    header.speed = bytes::get16(p + 16);
    return header;
}

std::uint16_t fileDelay(const FileHeader& header) {
    if (header.isFlc()) return header.speed;
    // speed x 100/7 to the nearest tick (a seventh is never exactly a half); the slowest FLI
    // speeds would not fit the 16-bit delay and are held at its largest value.
    const std::uint32_t ticks = (static_cast<std::uint32_t>(header.speed) * 100 + 3) / 7;
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(ticks, 0xFFFF));
}

}  // namespace flic
