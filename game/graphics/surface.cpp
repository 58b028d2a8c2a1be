/*
 * Gives the drawing code its views of pixel memory and keeps the sprite-block header format. The
 * views own nothing, so each lasts only as long as the memory behind it. Block widths are scaled
 * by eight when written and scaled back when read, and pixel access finds its row through that
 * header.
 */
#include "game/graphics/surface.h"

#include <cstring>

#include "platform/dos/errors.h"

namespace game {

SurfaceView screenView(platform::Pc& pc) {
    return SurfaceView(pc.video().vram(), surfaceSize);
}

SurfaceView asSurface(std::span<std::uint8_t> bytes) {
    // Must precede first, which requires that many bytes to be present. Bytes past 64000 are left
    // out of the view.
    if (bytes.size() < surfaceSize) platform::raise(platform::err::IllegalFunctionCall);
    return bytes.first<surfaceSize>();
}

ConstSurfaceView asConstSurface(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < surfaceSize) platform::raise(platform::err::IllegalFunctionCall);
    return bytes.first<surfaceSize>();
}

Surface::Surface() : pixels_(std::make_unique<std::array<std::uint8_t, surfaceSize>>()) {}

// Dereferences pixels_, so held() must be true.
SurfaceView Surface::view() {
    return SurfaceView(*pixels_);
}
ConstSurfaceView Surface::view() const {
    return ConstSurfaceView(*pixels_);
}

namespace {
std::uint16_t word(std::span<const std::uint8_t> block, std::size_t at) {
    return static_cast<std::uint16_t>(block[at] | block[at + 1] << 8);
}
void putWord(std::span<std::uint8_t> block, std::size_t at, int value) {
    block[at] = static_cast<std::uint8_t>(value);
    block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
}  // namespace

int blockWidth(std::span<const std::uint8_t> block) {
    return block.size() < blockHeaderBytes ? 0 : word(block, 0) >> 3;
}

int blockHeight(std::span<const std::uint8_t> block) {
    return block.size() < blockHeaderBytes ? 0 : word(block, 2);
}

void setBlockHeader(std::span<std::uint8_t> block, int width, int height) {
    if (block.size() < blockHeaderBytes) platform::raise(platform::err::IllegalFunctionCall);
    // Matches the shift in blockWidth: 16 pixels are stored as 128 and read back as 16. The field
    // keeps 16 bits, so 8191 is the largest width that survives.
    putWord(block, 0, width * 8);
    putWord(block, 2, height);
}

std::vector<std::uint8_t> makeBlock(int width, int height, std::uint8_t fill) {
    std::vector<std::uint8_t> block(blockBytes(width, height), fill);
    // The fill has covered the header bytes too, so the header is written last.
    setBlockHeader(block, width, height);
    return block;
}

void setBlockPixel(std::span<std::uint8_t> block, int x, int y, std::uint8_t colour) {
    // In a block 16 wide, pixel (3, 2) is byte 4 + 2 * 16 + 3 = 39.
    block[blockHeaderBytes + static_cast<std::size_t>(y * blockWidth(block) + x)] = colour;
}

std::uint8_t blockPixel(std::span<const std::uint8_t> block, int x, int y) {
    return block[blockHeaderBytes + static_cast<std::size_t>(y * blockWidth(block) + x)];
}

std::span<std::uint8_t> blockView(std::span<std::int16_t> words) {
    return {reinterpret_cast<std::uint8_t*>(words.data()), words.size_bytes()};
}

std::span<const std::uint8_t> constBlockView(std::span<const std::int16_t> words) {
    return {reinterpret_cast<const std::uint8_t*>(words.data()), words.size_bytes()};
}

}  // namespace game
