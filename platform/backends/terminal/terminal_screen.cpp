#include "platform/backends/terminal/terminal_screen.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "image/font8x8.h"

namespace platform {
namespace {

using Rgb = std::uint32_t;

// The colour table entries the 16 text colours come from (the EGA palette registers of the
// BIOS text modes).
constexpr std::array<int, 16> textColourEntries = {0,  1,  2,  3,  4,  5,  20, 7,
                                                   56, 57, 58, 59, 60, 61, 62, 63};

// The BIOS text colours, for a screen without a colour table and for the 16-colour terminal.
constexpr std::array<Rgb, 16> standardColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Widens a 6-bit level to 8 bits by repeating its top two bits at the bottom, so both ends of the
// range are reached: 63 becomes 252 + 3 = 255, and 42 becomes 168 + 2 = 170 (0xAA). Shifting alone
// would stop at 252, and colour table entries could then never equal the standard colours that
// exactStandard looks for.
std::uint8_t level8(std::uint8_t level6) {
    level6 &= 0x3F;
    return static_cast<std::uint8_t>((level6 << 2) | (level6 >> 4));
}

Rgb rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (Rgb{r} << 16) | (g << 8) | b;
}

// `dac` holds three bytes (red, green, blue) per entry and is read up to entry 63, so it needs at
// least 192 bytes. Text colour 6, for example, comes from entry 20, at byte 60.
std::array<Rgb, 16> textPalette(const std::uint8_t* dac) {
    if (dac == nullptr) return standardColours;
    std::array<Rgb, 16> palette{};
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* entry = dac + textColourEntries[i] * 3;
        palette[i] = rgb(level8(entry[0]), level8(entry[1]), level8(entry[2]));
    }
    return palette;
}

// The standard colour nearest to `colour`, as a text colour number.
int nearestStandard(Rgb colour) {
    auto component = [](Rgb c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        long distance = 0;
        for (int shift : {16, 8, 0}) {
            long d = component(colour, shift) - component(standardColours[i], shift);
            distance += d * d;
        }
        // The negative start value lets the first colour in; after that only a strictly smaller
        // distance wins, so a tie keeps the lower number.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void appendNumber(int value, std::string& out) {
    out += std::to_string(value);
}

// Latin-1, box drawing and block characters are one column wide everywhere; other symbols
// are two columns in some locales, so the cursor is placed again after them.
bool surelyNarrow(char32_t c) {
    return c < 0x100 || (c >= 0x2500 && c < 0x25A0);
}

constexpr std::string_view upperHalfBlock = "\u2580";

}  // namespace

// COLORTERM is looked at before TERM, so a terminal that announces true colour gets it even when
// TERM names a 256-colour type. An unset variable counts as empty, and anything unrecognised falls
// back to 16 colours.
TerminalColours terminalColoursFor(const char* colortermValue, const char* termValue) {
    const std::string_view colorterm = colortermValue ? colortermValue : "";
    const std::string_view term = termValue ? termValue : "";
    if (colorterm == "truecolor" || colorterm == "24bit") return TerminalColours::TrueColour;
    if (term.find("256color") != std::string_view::npos) return TerminalColours::Palette256;
    return TerminalColours::Basic16;
}

TerminalColours terminalColoursFromEnvironment() {
    return terminalColoursFor(std::getenv("COLORTERM"), std::getenv("TERM"));
}

namespace {

// The levels of xterm's 6x6x6 colour cube, and its 24 greys from 8 in steps of 10.
constexpr std::array<int, 6> cubeLevels = {0, 95, 135, 175, 215, 255};

// The levels are unevenly spaced, so the step is searched for rather than computed. A tie keeps
// the lower step: 115 is 20 away from both 95 and 135 and gives step 1.
int nearestCubeStep(int level) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(cubeLevels[i] - level) < std::abs(cubeLevels[best] - level)) best = i;
    return best;
}

long distanceSquared(Rgb a, Rgb b) {
    long sum = 0;
    for (int shift : {16, 8, 0}) {
        const long d =
            static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

}  // namespace

// Entry 208, for example, is cube position 192: red step 5, green step 2, blue step 0, which is
// (255, 135, 0). Entries below 16 are the terminal's own colours with no fixed value; they are
// treated as entry 16, black.
std::uint32_t paletteEntryColour(int index) {
    if (index >= 232) {
        const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return rgb(level, level, level);
    }
    const int cube = std::max(index, 16) - 16;
    return rgb(static_cast<std::uint8_t>(cubeLevels[cube / 36]),
               static_cast<std::uint8_t>(cubeLevels[cube / 6 % 6]),
               static_cast<std::uint8_t>(cubeLevels[cube % 6]));
}

// Finds the best cube entry and the best grey separately, then takes the closer, with a tie going
// to the cube. For 0x808080 the cube offers 135 per component (distance 147), but grey 244 is
// exactly 128, so 244 is returned.
int nearestPaletteEntry(std::uint32_t colour) {
    const int r = nearestCubeStep((colour >> 16) & 0xFF);
    const int g = nearestCubeStep((colour >> 8) & 0xFF);
    const int b = nearestCubeStep(colour & 0xFF);
    const int cube = 16 + 36 * r + 6 * g + b;
    const int average =
        static_cast<int>((((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3);
    // Subtracting 3 before dividing rounds to the nearest grey: averages 13 to 22 give the second
    // one, level 18. The clamp covers averages darker or lighter than the greys reach.
    const int grey = 232 + std::clamp((average - 3) / 10, 0, 23);
    return distanceSquared(colour, paletteEntryColour(grey)) <
                   distanceSquared(colour, paletteEntryColour(cube))
               ? grey
               : cube;
}

namespace {

// The text colour number of a colour that is exactly a BIOS text colour, else -1.
int exactStandard(Rgb colour) {
    for (int i = 0; i < 16; ++i)
        if (standardColours[i] == colour) return i;
    return -1;
}

}  // namespace

TerminalScreen::TerminalScreen(TerminalColours colours, int columns, int rows)
    : colours_(colours), columns_(std::max(columns, 1)), rows_(std::max(rows, 1)) {
    // Each of the 256 character bytes is turned into UTF-8 once here, so drawing a cell only
    // appends a ready string.
    for (int ch = 0; ch < 256; ++ch) {
        char32_t c = image::cp437ToUnicode(static_cast<std::uint8_t>(ch));
        // Never send a control code: it would move the cursor or change the terminal.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = U' ';
        image::appendUtf8(glyphs_[ch], c);
        narrow_[ch] = surelyNarrow(c);
    }
}

// Only notes the new size. The next draw clears the screen and, in beginFullRedraw, gives
// `halves_` its new dimensions, so nothing may index `halves_` before that.
void TerminalScreen::resize(int columns, int rows) {
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    fullRedraw_ = true;
}

// Puts the terminal into a known blank state and marks everything remembered about it as unknown,
// so the first cell drawn sends its position, both colours and its blink state again.
void TerminalScreen::beginFullRedraw(std::string& out) {
    out += "\x1b[0m\x1b[2J";
    foregroundKey_ = backgroundKey_ = keyUnknown;
    blink_ = -1;
    cursorKnown_ = false;
    std::fill(cells_.begin(), cells_.end(), cellUnknown);
    // All ones cannot match a real pair of colours, because a colour fills only the low 24 bits of
    // its half. Even black cells are therefore drawn after a clear.
    halves_.assign(static_cast<std::size_t>(columns_) * rows_, ~std::uint64_t{0});
    picture_ = Picture{};
    fullRedraw_ = false;
}

void TerminalScreen::moveTo(int row, int column, std::string& out) {
    if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
    // Terminal rows and columns count from 1, ours from 0.
    out += "\x1b[";
    appendNumber(row + 1, out);
    out += ';';
    appendNumber(column + 1, out);
    out += 'H';
    cursorKnown_ = true;
    cursorRow_ = row;
    cursorColumn_ = column;
}

// Appends only the parameters of a colour change; setColours supplies the surrounding escape and
// the final 'm'. The choice of form here must agree with colourKey, or a needed change could be
// skipped.
void TerminalScreen::appendColour(Rgb colour, bool background, std::string& out) const {
    if (colours_ == TerminalColours::TrueColour) {
        out += background ? "48;2;" : "38;2;";
        appendNumber((colour >> 16) & 0xFF, out);
        out += ';';
        appendNumber((colour >> 8) & 0xFF, out);
        out += ';';
        appendNumber(colour & 0xFF, out);
        return;
    }
    // The BIOS text colours go as the terminal's own 16, as on a 16-colour terminal, so text
    // looks the same on both; any other colour (a changed colour table, a picture) as the
    // nearest of the palette's fixed 240.
    if (colours_ == TerminalColours::Palette256 && exactStandard(colour) < 0) {
        out += background ? "48;5;" : "38;5;";
        appendNumber(nearestPaletteEntry(colour), out);
        return;
    }
    // Text colour numbers have blue in bit 0 and red in bit 2; ANSI has them the other way.
    int index = nearestStandard(colour);
    // Bits 1 and 3 stay where they are and bits 0 and 2 swap. Colour 6 (brown) becomes ANSI 3,
    // foreground code 33; colour 12 (light red) becomes 9, whose low three bits are 1, giving the
    // bright foreground code 91.
    int ansi = (index & 0x0A) | ((index & 1) << 2) | ((index >> 2) & 1);
    int base = background ? (index < 8 ? 40 : 100) : (index < 8 ? 30 : 90);
    appendNumber(base + (ansi & 7), out);
}

// Colours that the terminal shows alike have one key.
std::uint32_t TerminalScreen::colourKey(Rgb colour) const {
    switch (colours_) {
        case TerminalColours::TrueColour:
            return colour;
        case TerminalColours::Palette256:
            // The 0x100 offset keeps palette entries apart from the text colour numbers 0 to 15
            // returned below, which are sent in a different form.
            if (exactStandard(colour) < 0)
                return 0x100 + static_cast<Rgb>(nearestPaletteEntry(colour));
            break;
        case TerminalColours::Basic16:
            break;
    }
    return static_cast<Rgb>(nearestStandard(colour));
}

// Sends one sequence holding only the attributes that differ from the terminal's current ones, and
// nothing when all match. Starting to blink with a new red foreground, for example, gives the
// parameters "5;31" on a 16-colour terminal.
void TerminalScreen::setColours(Rgb foreground, Rgb background, bool blink, std::string& out) {
    std::uint32_t fgKey = colourKey(foreground), bgKey = colourKey(background);
    bool changeFg = fgKey != foregroundKey_, changeBg = bgKey != backgroundKey_;
    bool changeBlink = blink_ != static_cast<int>(blink);
    if (!changeFg && !changeBg && !changeBlink) return;
    out += "\x1b[";
    bool first = true;
    auto separate = [&] {
        if (!first) out += ';';
        first = false;
    };
    if (changeBlink) {
        separate();
        out += blink ? "5" : "25";
    }
    if (changeFg) {
        separate();
        appendColour(foreground, false, out);
    }
    if (changeBg) {
        separate();
        appendColour(background, true, out);
    }
    out += 'm';
    foregroundKey_ = fgKey;
    backgroundKey_ = bgKey;
    blink_ = blink;
}

void TerminalScreen::showCursor(bool visible, std::string& out) {
    if (cursorShown_ == static_cast<int>(visible)) return;
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursorShown_ = visible;
}

// The caller must have placed the cursor with moveTo. Counting the column here lets a run of
// changed neighbouring cells go out without a position before each.
void TerminalScreen::putGlyph(std::uint8_t ch, std::string& out) {
    out += glyphs_[ch];
    ++cursorColumn_;
    // Autowrap is off, so the cursor stays in the last column; and after a glyph whose width
    // we are unsure of, its place is not known.
    if (cursorColumn_ >= columns_ || !narrow_[ch]) cursorKnown_ = false;
}

void TerminalScreen::drawText(const TextScreen& text, std::string& out) {
    std::size_t count = static_cast<std::size_t>(text.columns) * text.rows;
    // The column count is compared as well as the total, since 80x25 and 40x50 both have 2000
    // cells but lay them out differently.
    if (showing_ != Showing::Text || cells_.size() != count || textColumns_ != text.columns) {
        cells_.assign(count, cellUnknown);
        textColumns_ = text.columns;
        fullRedraw_ = true;
    }
    showing_ = Showing::Text;
    std::array<Rgb, 16> palette = textPalette(text.dac);
    // Remembered cells hold colour numbers, not colours, so a changed palette alters the look of
    // cells whose values are the same; all of them have to be drawn again.
    if (palette != palette_) {
        palette_ = palette;
        std::fill(cells_.begin(), cells_.end(), cellUnknown);
    }
    if (fullRedraw_) beginFullRedraw(out);

    std::string changes;
    // A text screen larger than the terminal is cut off at the right and bottom, not scaled.
    int rows = std::min(text.rows, rows_), columns = std::min(text.columns, columns_);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            std::size_t i = static_cast<std::size_t>(row) * text.columns + column;
            std::uint16_t cell = text.cells[i];
            if (cells_[i] == cell) continue;
            cells_[i] = cell;
            // The high byte is the attribute: bits 0 to 3 are the foreground, 4 to 6 the
            // background, and bit 7 is blink. Cell 0x1F41 is 'A' in white (15) on blue (1), not
            // blinking.
            std::uint8_t attribute = cell >> 8;
            moveTo(row, column, changes);
            setColours(palette_[attribute & 0x0F], palette_[(attribute >> 4) & 0x07],
                       (attribute & 0x80) != 0, changes);
            putGlyph(cell & 0xFF, changes);
        }
    }
    if (!changes.empty()) {
        // Hiding the cursor ahead of the changes keeps it from being seen jumping between cells.
        // It is moved to its final place before it is shown again.
        showCursor(false, out);
        out += changes;
    }
    bool cursor = text.cursorVisible && text.cursorRow >= 0 && text.cursorRow < rows &&
                  text.cursorColumn >= 0 && text.cursorColumn < columns;
    if (cursor) moveTo(text.cursorRow, text.cursorColumn, out);
    showCursor(cursor, out);
}

namespace {

// Where a picture goes on a screen of `columns` x `rows` cells, in half-block pixels: as large
// as fits in its shape. A cell is about twice as tall as it is wide, so its halves are square.
struct HalfBlockFit {
    int width, height;  // in half-block pixels
    int left, top;      // in cells
};

HalfBlockFit fitInHalfBlocks(const Picture& picture, int columns, int rows) {
    int aspect = picture.aspectHeight > 0 ? picture.aspectHeight : picture.height;
    int halfRows = rows * 2;
    long fitWidth = columns, fitHeight = halfRows;
    if (static_cast<long>(columns) * aspect <= static_cast<long>(halfRows) * picture.width) {
        fitHeight = static_cast<long>(aspect) * columns / picture.width;
    } else {
        fitWidth = static_cast<long>(picture.width) * halfRows / aspect;
    }
    int width = static_cast<int>(std::clamp(fitWidth, 1L, static_cast<long>(columns)));
    int height = static_cast<int>(std::clamp(fitHeight, 1L, static_cast<long>(halfRows)));
    return {width, height, (columns - width) / 2, (rows - (height + 1) / 2) / 2};
}

// Half-block pixel (x, y) of a `width` x `height` picture made of `picture`: the average of
// the picture's pixels it covers.
Rgb averageCovered(const Picture& picture, int x, int y, int width, int height) {
    auto span = [](int i, int size, int total) {
        int first = static_cast<int>(static_cast<long>(i) * total / size);
        int last = static_cast<int>(static_cast<long>(i + 1) * total / size);
        return std::pair{first, std::max(last, first + 1)};
    };
    auto [x0, x1] = span(x, width, picture.width);
    auto [y0, y1] = span(y, height, picture.height);
    unsigned sum[3] = {0, 0, 0};
    for (int sy = y0; sy < y1; ++sy) {
        const std::uint8_t* p = picture.pixel(x0, sy);
        for (int sx = x0; sx < x1; ++sx, p += 3) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    }
    unsigned n = static_cast<unsigned>((x1 - x0) * (y1 - y0));
    return rgb(sum[0] / n, sum[1] / n, sum[2] / n);
}

}  // namespace

void TerminalScreen::drawPicture(const Picture& picture, std::string& out) {
    if (showing_ != Showing::Picture) fullRedraw_ = true;
    showing_ = Showing::Picture;
    bool sameShape = picture.width == picture_.width && picture.height == picture_.height &&
                     picture.aspectHeight == picture_.aspectHeight;
    if (!fullRedraw_ && sameShape && picture.rgb == picture_.rgb) return;
    if (!sameShape) fullRedraw_ = true;  // the old picture may stick out of the new one
    if (fullRedraw_) beginFullRedraw(out);
    picture_ = picture;
    if (picture.width <= 0 || picture.height <= 0) return;
    if (picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3) return;

    const HalfBlockFit fit = fitInHalfBlocks(picture, columns_, rows_);
    const int width = fit.width, height = fit.height, left = fit.left, top = fit.top;
    const int cellRows = (height + 1) / 2;
    auto average = [&](int x, int y) -> Rgb {
        return y >= height ? 0 : averageCovered(picture, x, y, width, height);
    };

    std::string changes;
    for (int row = 0; row < cellRows; ++row) {
        for (int x = 0; x < width; ++x) {
            Rgb upper = average(x, row * 2), lower = average(x, row * 2 + 1);
            std::uint64_t halves = (std::uint64_t{upper} << 32) | lower;
            std::uint64_t& shown =
                halves_[static_cast<std::size_t>(top + row) * columns_ + left + x];
            if (shown == halves) continue;
            shown = halves;
            moveTo(top + row, left + x, changes);
            setColours(upper, lower, false, changes);
            changes += upperHalfBlock;
            if (++cursorColumn_ >= columns_) cursorKnown_ = false;
        }
    }
    showCursor(false, out);
    out += changes;
}

}  // namespace platform
