// The player's own 6x6 font for the header bar and the information box.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace player {

// 96 glyphs for the codes 32..127 (127 is a µ), 6 x 6 pixels, the rightmost column and the
// bottom row blank except for descenders. Stored as the overlays draw it: one palette index per
// pixel in 6 rows of 576 bytes, row r of code c at r * 576 + (c - 32) * 6. Background pixels
// hold the current background index and text pixels the current text index, so a glyph is
// drawn by copying its bytes and re-colouring means rewriting the table.
class Font6 {
public:
    static constexpr int cell = 6;
    static constexpr int glyphs = 96;
    static constexpr int rowBytes = glyphs * cell;  // 576
    static constexpr std::uint8_t micro = 127;

    // Background pixels 0, text pixels 1.
    Font6();

    // Whether pixel (x, y) of the glyph for `code` is text (codes outside 32..127 show "?").
    static bool ink(std::uint8_t code, int x, int y);

    std::array<std::uint8_t, cell * rowBytes>& bytes() { return bytes_; }
    const std::array<std::uint8_t, cell * rowBytes>& bytes() const { return bytes_; }

    // Copies the glyphs of `text`, background included, into `target` (rows of `pitch` bytes,
    // `height` rows) with the top left corner of the first at (x, y); each next character
    // follows 6 pixels to the right. Pixels outside the target are left out.
    void drawText(std::uint8_t* target, int pitch, int height, int x, int y,
                  std::string_view text) const;
    // Draws `value` right-aligned in a field of `digits` characters ending at `endX`: leading
    // zeros are blanks, except that 0 itself shows its units digit.
    void drawNumber(std::uint8_t* target, int pitch, int height, int endX, int y,
                    std::uint32_t value, int digits) const;
    // The text of a number field as drawNumber draws it.
    static std::string numberField(std::uint32_t value, int digits);

private:
    static int glyphIndex(std::uint8_t code);
    std::array<std::uint8_t, cell * rowBytes> bytes_{};
};

}  // namespace player
