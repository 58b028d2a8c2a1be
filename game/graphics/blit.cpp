#include "game/graphics/blit.h"

#include <algorithm>

namespace game {

void BLASTCLS(SurfaceView surface, std::int16_t COL) {
    std::fill(surface.begin(), surface.end(), static_cast<std::uint8_t>(COL));
}

void BLASTCOPY(ConstSurfaceView from, SurfaceView to) {
    // The callers never overlap source and destination; copy() also copes with the same one.
    std::copy(from.begin(), from.end(), to.begin());
}

void BLASTPSET(SurfaceView surface, std::int16_t XPOS, std::int16_t YPOS, std::int16_t COL) {
    const auto y = static_cast<std::uint16_t>(YPOS);
    const auto address =
        static_cast<std::uint16_t>((y << 6) + (y << 8) + static_cast<std::uint16_t>(XPOS));
    if (address < surfaceSize) surface[address] = static_cast<std::uint8_t>(COL);
}

void BLASTPUT(SurfaceView to, std::span<const std::uint8_t> block, std::int16_t XPOS,
              std::int16_t YPOS, std::int16_t ICOL) {
    const int w = blockWidth(block);
    const int h = blockHeight(block);
    if (w == 0 || h == 0) return;
    const std::size_t rowsHeld = (block.size() - blockHeaderBytes) / static_cast<std::size_t>(w);
    const int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(h), rowsHeld));
    // Columns on the surface. A column number past 32767 would wrap to a negative one in 16
    // bits; either way it is off the surface, so plain arithmetic clips the same.
    const int firstColumn = std::max(0, -XPOS);
    const int endColumn = std::min(w, surfaceWidth - XPOS);
    if (firstColumn >= endColumn) return;
    const auto transparent = static_cast<std::uint8_t>(ICOL);
    const std::uint8_t* row = block.data() + blockHeaderBytes;
    for (int r = 0; r < rows; ++r, row += w) {
        // The row number is formed in 16 bits, so a very tall block wraps back to row 0.
        const auto y = static_cast<std::int16_t>(YPOS + r);
        if (y < 0 || y >= surfaceHeight) continue;
        std::uint8_t* out = to.data() + y * surfaceWidth + XPOS + firstColumn;
        const std::uint8_t* in = row + firstColumn;
        for (int n = endColumn - firstColumn; n > 0; --n, ++in, ++out) {
            if (*in != transparent) *out = *in;
        }
    }
}

void INITLIB(platform::Pc& pc) {
    for (int i = 0; i < 15; ++i) pc.console().print(".");
}

}  // namespace game
