// Turning video memory into a picture, as the VGA does while it scans the screen out.
#pragma once

#include <cstdint>
#include <vector>

#include "image/picture.h"
#include "platform/machine/crtc.h"
#include "platform/machine/dac.h"
#include "platform/machine/video.h"

namespace platform {

// The picture a backend shows: the screen rendered through the colour table.
using image::Picture;

// Text-mode screen contents handed to backends that draw text themselves (the terminal).
struct TextScreen {
    int columns = 80;
    int rows = 25;
    // Low byte character (code page 437), high byte attribute; null in graphics modes.
    const std::uint16_t* cells = nullptr;
    int cursorRow = 0;  // 0-based
    int cursorColumn = 0;
    bool cursorVisible = true;
    const std::uint8_t* dac = nullptr;  // 256 x 3 six-bit levels, for attribute colours
};

// What the screen shows, from video memory, the colour table and the CRTC displacement. The
// text cursor blinks: its phase is the one at machine time `atNs`.
class ScanOut {
public:
    // Every screen as colour indices at the size the window shows text screens: 80x25 cells
    // of the 8x8 font with each line doubled, and mode 13h's 320x200 pixels doubled both ways.
    static constexpr int indexedWidth = 640;
    static constexpr int indexedHeight = 400;

    ScanOut(const Video& video, const Dac& dac, const Crtc& crtc)
        : video_(video), dac_(dac), crtc_(crtc) {}
    // The screen through the colour table; the text cursor is drawn when `withCursor` (the
    // window shows it, screenshots do not).
    Picture render(bool withCursor, std::int64_t atNs) const;
    // The screen as indexedWidth x indexedHeight colour indices.
    void renderIndexed(std::vector<std::uint8_t>& pixels, bool withCursor, std::int64_t atNs) const;
    // The current text screen for backends that draw text themselves.
    TextScreen textScreen() const;
    // Everything the picture depends on, as bytes to compare: the mode, video memory or text
    // cells, the colour table, the CRTC displacement and the cursor, with its blink phase when
    // `withBlink`.
    void captureState(std::vector<std::uint8_t>& state, bool withBlink, std::int64_t atNs) const;

private:
    const Video& video_;
    const Dac& dac_;
    const Crtc& crtc_;
};

}  // namespace platform
