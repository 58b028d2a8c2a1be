/*
 * Copies blocks to and from a 320 x 200 surface and draws lines and boxes on it. Block operations
 * check everything first and raise an error before changing a byte, while lines and boxes are
 * clipped silently. putBlock and getBlock share one layout, a header followed by tightly packed
 * rows, so a captured block can be put back as it is. Straight lines go through fillBox; sloped
 * ones are clipped pixel by pixel.
 */
#include "game/graphics/drawing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dos/errors.h"

namespace game {

namespace {

bool onSurface(int x, int y) {
    return x >= 0 && x < surfaceWidth && y >= 0 && y < surfaceHeight;
}

[[noreturn]] void illegal() {
    platform::raise(platform::err::IllegalFunctionCall);
}

}  // namespace

void putBlock(SurfaceView to, std::span<const std::uint8_t> block, int x, int y) {
    // The header must be there before the width and height can be read from it.
    if (block.size() < blockHeaderBytes) illegal();
    const int w = blockWidth(block);
    const int h = blockHeight(block);
    if (block.size() < blockBytes(w, h)) illegal();
    // A block 66 pixels wide fits up to x = 254. One wider than the surface makes the limit
    // negative, so no x passes.
    if (x < 0 || y < 0 || x > surfaceWidth - w || y > surfaceHeight - h) illegal();
    const std::uint8_t* in = block.data() + blockHeaderBytes;
    for (int r = 0; r < h; ++r, in += w) {
        std::memcpy(to.data() + (y + r) * surfaceWidth + x, in, static_cast<std::size_t>(w));
    }
}

void getBlock(ConstSurfaceView from, int x1, int y1, int x2, int y2,
              std::span<std::uint8_t> block) {
    if (!onSurface(x1, y1) || !onSurface(x2, y2)) illegal();
    const int left = std::min(x1, x2);
    const int top = std::min(y1, y2);
    // Both corners belong to the block, hence the added 1: columns 97 to 125 are 29 pixels.
    const int w = std::abs(x2 - x1) + 1;
    const int h = std::abs(y2 - y1) + 1;
    if (block.size() < blockBytes(w, h)) illegal();
    setBlockHeader(block, w, h);
    std::uint8_t* out = block.data() + blockHeaderBytes;
    for (int r = 0; r < h; ++r, out += w) {
        std::memcpy(out, from.data() + (top + r) * surfaceWidth + left,
                    static_cast<std::size_t>(w));
    }
}

void drawLine(SurfaceView to, int x1, int y1, int x2, int y2, std::int16_t colour) {
    const auto c = static_cast<std::uint8_t>(colour);
    if (y1 == y2 || x1 == x2) {
        // Straight lines are boxes one pixel thick.
        fillBox(to, x1, y1, x2, y2, colour);
        return;
    }
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    // From (0, 0) to (3, 1) the error starts at 3 - 1 = 2, and the pixels are (0, 0), (1, 0), (2,
    // 1) and (3, 1).
    int error = dx + dy;
    for (int x = x1, y = y1;;) {
        if (onSurface(x, y)) to[static_cast<std::size_t>(y * surfaceWidth + x)] = c;
        if (x == x2 && y == y2) break;
        // Both tests use the value from before either correction, so one pass can step in x and y
        // together.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void fillBox(SurfaceView to, int x1, int y1, int x2, int y2, std::int16_t colour) {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), surfaceWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), surfaceHeight - 1);
    // A box wholly off the surface ends up with crossed limits: at x = 320, left is 320 and right
    // is 319.
    if (left > right || top > bottom) return;
    for (int y = top; y <= bottom; ++y) {
        std::memset(to.data() + y * surfaceWidth + left, static_cast<std::uint8_t>(colour),
                    static_cast<std::size_t>(right - left + 1));
    }
}

}  // namespace game
