// Video memory and the BIOS modes.
#include "platform/machine/video.h"

#include <algorithm>

#include "image/font8x8.h"

namespace platform {

// Keeps pixel memory and text cells side by side, whatever the mode. A mode switch resets both
// with the cursor, colour table and CRTC; a restore touches only mode and memory.
Video::Video(Dac& dac, Crtc& crtc, VideoHooks* hooks)
    : dac_(dac),
      crtc_(crtc),
      hooks_(hooks),
      vram_(vramBytes, 0),
      cells_(textColumns * textRows, 0x0720) {}

void Video::setMode(int mode) {
    // Bit 7 is dropped, so 0x93 selects mode 13h, and memory is cleared all the same.
    mode_ = mode & 0x7F;
    std::fill(vram_.begin(), vram_.end(), 0);
    std::fill(cells_.begin(), cells_.end(), 0x0720);
    cursorRow_ = cursorColumn_ = 0;
    cursorVisible_ = true;
    dac_.loadDefault(mode_);
    crtc_.reset(mode_);
    // Called last, so the hook finds the new mode's state complete.
    if (hooks_) hooks_->modeChanged();
}

void Video::restore(int mode, std::span<const std::uint8_t> vram,
                    std::span<const std::uint16_t> cells) {
    mode_ = mode;
    // A shorter source leaves the remaining bytes as they were.
    std::copy_n(vram.begin(), std::min(vram.size(), vram_.size()), vram_.begin());
    std::copy_n(cells.begin(), std::min(cells.size(), cells_.size()), cells_.begin());
}

void Video::drawGlyph8(int x, int y, std::uint8_t ch, std::uint8_t fg, std::uint8_t bg) {
    const auto& font = image::font8x8();
    for (int r = 0; r < 8; ++r) {
        const int py = y + r;
        if (py < 0 || py >= 200) continue;
        const std::uint8_t bits = font[ch * 8 + r];
        for (int c = 0; c < 8; ++c) {
            const int px = x + c;
            // Clipped pixel by pixel: at x = -3 columns 3 to 7 still show.
            if (px < 0 || px >= 320) continue;
            vram_[py * 320 + px] = (bits & (0x80 >> c)) ? fg : bg;
        }
    }
}

}  // namespace platform
