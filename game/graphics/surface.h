// Surfaces and sprite blocks: the two shapes pixels are kept in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/pc/pc.h"

namespace game {

inline constexpr int surfaceWidth = 320;
inline constexpr int surfaceHeight = 200;
inline constexpr std::size_t surfaceSize = 64000;

// A surface as the primitives take it: 320 x 200 palette indices, row-major, pixel (x, y) at
// y * 320 + x. The screen, BUFFER1 and BUFFER2 all pass as one of these.
using SurfaceView = std::span<std::uint8_t, surfaceSize>;
using ConstSurfaceView = std::span<const std::uint8_t, surfaceSize>;

// The screen of mode 13h: a view of video memory, shown while it is written.
SurfaceView screenView(platform::Pc& pc);

// The first 64000 bytes of a buffer kept elsewhere as a surface; error 5 (illegal function
// call) for a buffer that is shorter (one that has been released, say).
SurfaceView asSurface(std::span<std::uint8_t> bytes);
ConstSurfaceView asConstSurface(std::span<const std::uint8_t> bytes);

// An off-screen surface (BUFFER1, BUFFER2), zero-filled when made. The buffers are released
// and re-created at a few moments of the run; assigning a fresh Surface does that, and a
// Surface that has been moved from holds no memory until then.
class Surface {
public:
    Surface();
    SurfaceView view();
    ConstSurfaceView view() const;
    std::uint8_t* data() { return pixels_->data(); }
    const std::uint8_t* data() const { return pixels_->data(); }
    std::uint8_t& at(int x, int y) {
        return (*pixels_)[static_cast<std::size_t>(y * surfaceWidth + x)];
    }
    std::uint8_t at(int x, int y) const {
        return (*pixels_)[static_cast<std::size_t>(y * surfaceWidth + x)];
    }
    // Whether the surface holds its memory (it has not been released).
    bool held() const { return pixels_ != nullptr; }
    operator SurfaceView() { return view(); }
    operator ConstSurfaceView() const { return view(); }

private:
    std::unique_ptr<std::array<std::uint8_t, surfaceSize>> pixels_;
};

// ---------------------------------------------------------------------------------------------
// Sprite blocks: a 16-bit little-endian width in pixels x 8, a 16-bit height, then the pixels
// row by row from the top, each row from left to right. The layout the screen capture makes,
// so a captured block draws back unchanged.

inline constexpr std::size_t blockHeaderBytes = 4;

// Bytes a block of width x height pixels takes.
constexpr std::size_t blockBytes(int width, int height) {
    return blockHeaderBytes + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// The width and height a block's header gives (0 for an array too short to hold a header).
int blockWidth(std::span<const std::uint8_t> block);
int blockHeight(std::span<const std::uint8_t> block);
// Writes the header of a width x height block; the array must hold at least the header.
void setBlockHeader(std::span<std::uint8_t> block, int width, int height);
// A new block of width x height pixels, all of colour `fill`.
std::vector<std::uint8_t> makeBlock(int width, int height, std::uint8_t fill = 0);
// The pixel (x, y) of a block whose header and pixels the array holds.
std::uint8_t blockPixel(std::span<const std::uint8_t> block, int x, int y);
void setBlockPixel(std::span<std::uint8_t> block, int x, int y, std::uint8_t colour);

// The bytes of a block kept in an array of 16-bit integers (the game's storage arrays hold
// blocks that way, two pixels to an element, low byte first).
std::span<std::uint8_t> blockView(std::span<std::int16_t> words);
std::span<const std::uint8_t> constBlockView(std::span<const std::int16_t> words);

}  // namespace game
