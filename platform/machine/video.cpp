// Video memory and the BIOS modes.
#include "platform/machine/video.h"

#include <algorithm>

#include "image/font8x8.h"
#include "platform/machine/pc.h"

namespace platform {

Video::Video(Pc& pc) : pc_(pc), vram_(64000, 0), cells_(textColumns * textRows, 0x0720) {}

void Video::setMode(int mode) {
    // Bit 7 of a BIOS mode number asks to keep the screen memory. It is dropped and the memory
    // cleared regardless: 0x93 sets mode 13h, cleared.
    mode_ = mode & 0x7F;
    std::fill(vram_.begin(), vram_.end(), 0);
    std::fill(cells_.begin(), cells_.end(), 0x0720);
    cursorRow_ = cursorColumn_ = 0;
    cursorVisible_ = true;
    pc_.dac().loadDefault(mode_);
    pc_.crtc().reset(mode_);
    pc_.console().modeChanged();
    // Comes last, so the picture shown already has the new mode's memory, palette and registers.
    pc_.presentNow();
}

// Clips pixel by pixel, so a glyph at x = -3 still shows columns 3 to 7.
void Video::drawGlyph8(int x, int y, std::uint8_t ch, std::uint8_t fg, std::uint8_t bg) {
    const auto& font = image::font8x8();
    for (int r = 0; r < 8; ++r) {
        const int py = y + r;
        if (py < 0 || py >= 200) continue;
        const std::uint8_t bits = font[ch * 8 + r];
        for (int c = 0; c < 8; ++c) {
            const int px = x + c;
            if (px < 0 || px >= 320) continue;
            vram_[py * 320 + px] = (bits & (0x80 >> c)) ? fg : bg;
        }
    }
}

}  // namespace platform
