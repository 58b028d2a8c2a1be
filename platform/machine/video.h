// Video memory, the BIOS video modes and the text cursor.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/crtc.h"
#include "platform/machine/dac.h"

namespace platform {

// What a mode change tells what the video runs in (the Pc): the console starts over and the
// new screen is shown at once.
class VideoHooks {
public:
    virtual void modeChanged() = 0;

protected:
    ~VideoHooks() = default;
};

// The text cursor is shown and hidden every 16 refreshes of the 70 Hz display, as on a VGA.
inline constexpr std::int64_t cursorBlinkNs = 16 * 1'000'000'000LL / 70;

// Video memory and the BIOS modes 03h (80x25 colour text), 12h (640x480x16, switched through
// only) and 13h (320x200x256, 64000 bytes at A000h).
class Video {
public:
    static constexpr int textColumns = 80;
    static constexpr int textRows = 25;
    static constexpr std::size_t vramBytes = 64000;

    // A mode switch resets `dac` and `crtc` to the mode's BIOS defaults.
    Video(Dac& dac, Crtc& crtc, VideoHooks* hooks = nullptr);

    void setMode(int mode);             // INT 10h AH=00h: clears the screen and resets colours
    int mode() const { return mode_; }  // the byte at 0040:0049h
    bool graphics() const { return mode_ == 0x13 || mode_ == 0x12; }
    // Mode 13h memory: 64000 bytes, pixel (x, y) at y * 320 + x.
    std::uint8_t* vram() { return vram_.data(); }
    const std::uint8_t* vram() const { return vram_.data(); }
    // Text cells: low byte character, high byte attribute.
    std::uint16_t* cells() { return cells_.data(); }
    const std::uint16_t* cells() const { return cells_.data(); }
    std::uint16_t& cell(int row, int column) { return cells_[row * textColumns + column]; }
    void setCursor(int row, int column) {
        cursorRow_ = row;
        cursorColumn_ = column;
    }
    int cursorRow() const { return cursorRow_; }  // 0-based
    int cursorColumn() const { return cursorColumn_; }
    void showCursor(bool visible) { cursorVisible_ = visible; }
    bool cursorVisible() const { return cursorVisible_; }
    // Draws one character of the 8x8 font at pixel (x, y) of the 13h screen.
    void drawGlyph8(int x, int y, std::uint8_t ch, std::uint8_t fg, std::uint8_t bg);
    // The mode and memory as another program left them, without a mode switch (what does
    // not fit is left out).
    void restore(int mode, std::span<const std::uint8_t> vram,
                 std::span<const std::uint16_t> cells);

private:
    Dac& dac_;
    Crtc& crtc_;
    VideoHooks* hooks_;
    int mode_ = 0x03;
    std::vector<std::uint8_t> vram_;
    std::vector<std::uint16_t> cells_;
    int cursorRow_ = 0, cursorColumn_ = 0;
    bool cursorVisible_ = true;
};

}  // namespace platform
