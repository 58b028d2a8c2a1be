// What the host terminal shows, and the ANSI bytes that turn it into the next screen: text
// cells with their colours, or a picture drawn with upper-half blocks. Only what changed since
// the last screen is sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/backend.h"

namespace platform {

// The terminal's colours: the 16 ANSI ones, the 256 of xterm's palette, or 24-bit.
enum class TerminalColours { Basic16, Palette256, TrueColour };

// COLORTERM says whether the terminal takes 24-bit colours ("truecolor" or "24bit"), else a
// TERM naming 256 colours ("xterm-256color", "tmux-256color") says it has xterm's palette.
TerminalColours terminalColoursFromEnvironment();
TerminalColours terminalColoursFor(const char* colorterm, const char* term);

// xterm's 256-colour palette beyond the 16 ANSI colours: the entry (16..255) nearest to
// `colour` (0xRRGGBB), and what entry `index` shows.
int nearestPaletteEntry(std::uint32_t colour);
std::uint32_t paletteEntryColour(int index);

class TerminalScreen {
public:
    TerminalScreen(TerminalColours colours, int columns, int rows);

    // The host terminal's size changed; everything is drawn again.
    void resize(int columns, int rows);
    // The terminal's contents are unknown (after a child program): everything is drawn again.
    void invalidate() { fullRedraw_ = true; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // Appends to `out` what turns the terminal into `text` (whose cells are not null): the
    // cells that fit, then the cursor.
    void drawText(const TextScreen& text, std::string& out);
    // Appends to `out` what shows `picture` scaled into the terminal, when it changed.
    void drawPicture(const Picture& picture, std::string& out);

private:
    enum class Showing { Nothing, Text, Picture };
    using Rgb = std::uint32_t;  // 0xRRGGBB

    void beginFullRedraw(std::string& out);
    void moveTo(int row, int column, std::string& out);
    void setColours(Rgb foreground, Rgb background, bool blink, std::string& out);
    void appendColour(Rgb colour, bool background, std::string& out) const;
    std::uint32_t colourKey(Rgb colour) const;
    void showCursor(bool visible, std::string& out);
    void putGlyph(std::uint8_t ch, std::string& out);

    TerminalColours colours_;
    int columns_;
    int rows_;
    bool fullRedraw_ = true;
    Showing showing_ = Showing::Nothing;

    // The host cursor, where our output left it (unknown after a glyph of unsure width).
    bool cursorKnown_ = false;
    int cursorRow_ = 0, cursorColumn_ = 0;
    int cursorShown_ = -1;  // -1 unknown, 0 hidden, 1 shown
    // The colours in effect; keyUnknown after a reset.
    static constexpr std::uint32_t keyUnknown = 0xFFFFFFFF;
    std::uint32_t foregroundKey_ = keyUnknown, backgroundKey_ = keyUnknown;
    int blink_ = -1;

    // Text modes: the cells on the terminal (cellUnknown where not drawn) and the 16 colours
    // they were drawn with.
    static constexpr std::uint32_t cellUnknown = 0x10000;
    std::vector<std::uint32_t> cells_;
    int textColumns_ = 0;
    std::array<Rgb, 16> palette_{};

    // Graphics modes: the last picture, and the colours of each cell's upper and lower half.
    Picture picture_;
    std::vector<std::uint64_t> halves_;

    // UTF-8 of each code page 437 character, and whether terminals agree it is one column wide.
    std::array<std::string, 256> glyphs_;
    std::array<bool, 256> narrow_{};
};

}  // namespace platform
