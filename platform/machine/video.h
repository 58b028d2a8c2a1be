// Video memory, the BIOS video modes and the text cursor.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Pc;

// The text cursor is shown and hidden every 16 refreshes of the 70 Hz display, as on a VGA.
inline constexpr std::int64_t cursorBlinkNs = 16 * 1'000'000'000LL / 70;

// Video memory and the BIOS modes 03h (80x25 colour text), 12h (640x480x16, switched through
// only) and 13h (320x200x256, 64000 bytes at A000h).
class Video {
public:
    static constexpr int textColumns = 80;
    static constexpr int textRows = 25;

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

private:
    friend class Pc;
    explicit Video(Pc& pc);
    Pc& pc_;
    int mode_ = 0x03;
    std::vector<std::uint8_t> vram_;
    std::vector<std::uint16_t> cells_;
    int cursorRow_ = 0, cursorColumn_ = 0;
    bool cursorVisible_ = true;
};

}  // namespace platform
