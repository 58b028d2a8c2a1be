/*
 * Writes text to the emulated screen at a zero-based cursor and reads typed lines back from the
 * keyboard. Text passes from print to putChar, and line ends go through newLine or wrap to
 * lineEnd, which scrolls at the bottom; syncCursor then tells the video the new position. Each
 * operation asks for the video mode afresh: 13h is drawn as pixels, characters printed in 12h are
 * not drawn though the cursor still moves, and other modes store character and attribute cells.
 * The cursor and colours of an old mode stay until modeChanged resets them. While echo_ is set,
 * output is copied to standard output as well.
 */
#include "platform/dos/console.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "image/font8x8.h"
#include "platform/dos/errors.h"
#include "platform/dos/numbers.h"

namespace platform {

int Console::columns() const {
    // Mode 13h is 320 pixels wide, which holds 40 glyphs of 8 pixels.
    return video_.mode() == 0x13 ? 40 : Video::textColumns;
}

int Console::rows() const {
    return video_.mode() == 0x12 ? 30 : Video::textRows;
}

void Console::modeChanged() {
    row_ = column_ = 0;
    // The graphics screen writes in white by default, the text screen in light grey.
    fg_ = video_.mode() == 0x13 ? 15 : 7;
    bg_ = 0;
    syncCursor();
}

void Console::syncCursor() {
    video_.setCursor(row_, column_);
}

// Positions count from 1 here and from 0 inside. Zero or a negative value keeps that coordinate,
// and one past the edge is pulled back to it: column 50 on a 40-column screen becomes column_ 39.
void Console::locate(int row, int column) {
    if (row > 0) row_ = std::min(row, rows()) - 1;
    if (column > 0) column_ = std::min(column, columns()) - 1;
    syncCursor();
}

// A negative value keeps the colour as it is. The numbers are stored whole and masked where they
// are used, because putChar needs bit 16 of the foreground for blinking.
void Console::color(int foreground, int background) {
    if (foreground >= 0) fg_ = foreground;
    if (background >= 0) bg_ = background;
}

void Console::cls() {
    if (video_.mode() == 0x13) {
        std::memset(video_.vram(), bg_ & 0xFF, 64000);
    } else {
        // The attribute sits in the high byte, background above foreground: background 1 with
        // foreground 7 makes 1720h. Blanks leave the blink bit out.
        const std::uint16_t blank =
            static_cast<std::uint16_t>(' ' | (((bg_ & 7) << 4 | (fg_ & 15)) << 8));
        for (int i = 0; i < Video::textColumns * Video::textRows; ++i) video_.cells()[i] = blank;
    }
    row_ = column_ = 0;
    syncCursor();
}

void Console::scrollUp() {
    if (video_.mode() == 0x13) {
        // Moves the lower 192 of the 200 pixel lines up by one 8-line text row. Source and target
        // overlap, hence memmove and not memcpy.
        std::memmove(video_.vram(), video_.vram() + 320 * 8, 320 * 192);
        std::memset(video_.vram() + 320 * 192, bg_ & 0xFF, 320 * 8);
    } else if (video_.mode() != 0x12) {
        std::uint16_t* cells = video_.cells();
        std::memmove(cells, cells + Video::textColumns,
                     sizeof(std::uint16_t) * Video::textColumns * (Video::textRows - 1));
        const std::uint16_t blank =
            static_cast<std::uint16_t>(' ' | (((bg_ & 7) << 4 | (fg_ & 15)) << 8));
        for (int c = 0; c < Video::textColumns; ++c)
            cells[(Video::textRows - 1) * Video::textColumns + c] = blank;
    }
}

void Console::newLine() {
    lineEnd();
    if (echo_) std::fputc('\n', stdout);
}

// A line that ran past the screen's edge. Standard output shows the lines of an 80-column
// screen, so it breaks them there and not at the 40 columns of the graphics screen (where a
// program that inherited its parent's screen prints).
void Console::wrap() {
    lineEnd();
    if (echo_ && columns() == Video::textColumns) std::fputc('\n', stdout);
}

// Writes nothing to standard output itself, so newLine and wrap can each decide whether the echoed
// text breaks too.
void Console::lineEnd() {
    column_ = 0;
    if (++row_ >= rows()) {
        scrollUp();
        // The scroll has moved the text up, so the cursor stays on the last row.
        row_ = rows() - 1;
    }
    syncCursor();
}

void Console::clearToLineEnd() {
    // Cells are written directly, leaving the cursor and standard output alone; putChar would
    // advance the cursor and wrap at the last column.
    for (int column = column_; column < columns(); ++column) {
        if (video_.mode() == 0x13) {
            video_.drawGlyph8(column * 8, row_ * 8, ' ', static_cast<std::uint8_t>(fg_),
                              static_cast<std::uint8_t>(bg_));
        } else if (video_.mode() != 0x12) {
            const int attribute = ((bg_ & 7) << 4) | (fg_ & 15);
            video_.cell(row_, column) = static_cast<std::uint16_t>(' ' | (attribute << 8));
        }
    }
}

void Console::putChar(std::uint8_t ch) {
    if (video_.mode() == 0x13) {
        video_.drawGlyph8(column_ * 8, row_ * 8, ch, static_cast<std::uint8_t>(fg_),
                          static_cast<std::uint8_t>(bg_));
    } else if (video_.mode() != 0x12) {
        // Foreground colours 16..31 blink, as COLOR sets them.
        const int attribute = ((bg_ & 7) << 4) | (fg_ & 15) | ((fg_ & 16) ? 0x80 : 0);
        // Foreground 20 on background 1 gives 10h | 4 | 80h = 94h: blinking red on blue.
        video_.cell(row_, column_) = static_cast<std::uint16_t>(ch | (attribute << 8));
    }
    if (echo_)
        std::fputs(
            image::cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(&ch), 1)).c_str(),
            stdout);
    // Wrapping happens as soon as the last column is filled, not at the next character, so column_
    // stays a valid index between calls. Filling the bottom right corner therefore scrolls at
    // once.
    if (++column_ >= columns())
        wrap();
    else
        syncCursor();
}

void Console::print(std::string_view text) {
    // A text that does not fit on the rest of the line starts on the next one.
    std::size_t printable = 0;
    while (printable < text.size() && text[printable] != '\r' && text[printable] != '\n')
        ++printable;
    // Only the part up to the first line break is measured. With 12 characters to print at column
    // 70 of 80, 10 places are left, so the text moves down whole. At column 0 there is nothing to
    // gain, and a longer text is broken by putChar.
    if (column_ > 0 && static_cast<int>(printable) > columns() - column_) wrap();
    for (char c : text) {
        const auto ch = static_cast<std::uint8_t>(c);
        switch (ch) {
            case '\n':
                newLine();
                break;
            case '\r':
                column_ = 0;
                syncCursor();
                break;
            case 7:
                break;  // bell
            case '\t': {
                // From column 10 the next stop is (10 / 8 + 1) * 8 = 16. The loop also ends at the
                // last column: a blank put there would wrap column_ to 0, and a stop equal to the
                // screen's width would never be reached.
                const int stop = (column_ / 8 + 1) * 8;
                while (column_ < stop && column_ < columns() - 1) putChar(' ');
                break;
            }
            default:
                putChar(ch);
        }
    }
    clock_.enter();
}

// Returns at Enter, without the Enter. Keys below 32, including those with no character, are
// ignored, and so is typing beyond 255 characters.
std::string Console::lineInput() {
    std::string line;
    for (;;) {
        const BiosKey key = keyboard_.waitKey();
        if (key.ascii == 13) break;
        if (key.ascii == 8) {
            if (line.empty()) continue;
            line.pop_back();
            // Step back over the character, also across a wrapped line start, and blank it.
            if (column_ > 0) {
                --column_;
            } else if (row_ > 0) {
                --row_;
                column_ = columns() - 1;
            }
            // putChar blanks the cell but also advances, and may wrap, so the position is saved
            // and put back. Echo is off meanwhile because standard output gets its own erase
            // sequence below.
            const int row = row_, column = column_;
            const bool echo = echo_;
            echo_ = false;
            putChar(' ');
            echo_ = echo;
            row_ = row;
            column_ = column;
            syncCursor();
            if (echo_) std::fputs("\b \b", stdout);
            continue;
        }
        if (key.ascii >= 32 && line.size() < 255) {
            line += static_cast<char>(key.ascii);
            putChar(key.ascii);
        }
    }
    newLine();
    return line;
}

namespace {
// Whether `reply` is exactly one number, as INPUT accepts it.
bool isNumber(const std::string& reply, double& value) {
    std::size_t i = 0, n = reply.size();
    while (i < n && reply[i] == ' ') ++i;
    // An empty or blank reply counts as 0, so inputNumber accepts a bare Enter.
    if (i == n) {
        value = 0;
        return true;
    }
    const std::size_t start = i;
    if (reply[i] == '+' || reply[i] == '-') ++i;
    bool digits = false;
    while (i < n && std::isdigit(static_cast<unsigned char>(reply[i]))) {
        ++i;
        digits = true;
    }
    if (i < n && reply[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(reply[i]))) {
            ++i;
            digits = true;
        }
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, while "-" and "." do not.
    if (!digits) return false;
    // D marks an exponent as E does, as BASIC writes double precision numbers. A mark with no
    // digits after it, as in "1E", is refused.
    if (i < n && (reply[i] == 'E' || reply[i] == 'e' || reply[i] == 'D' || reply[i] == 'd')) {
        ++i;
        if (i < n && (reply[i] == '+' || reply[i] == '-')) ++i;
        bool expDigits = false;
        while (i < n && std::isdigit(static_cast<unsigned char>(reply[i]))) {
            ++i;
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    const std::size_t end = i;
    while (i < n && reply[i] == ' ') ++i;
    // Only blanks may follow the number, so "12 34" is refused and not read as 12.
    if (i != n) return false;
    try {
        // An error raised by val makes the reply invalid, so the user is asked again and the
        // program does not stop.
        value = val(reply.substr(start, end - start));
    } catch (const BasicError&) {
        return false;
    }
    return true;
}
}  // namespace

double Console::inputNumber() {
    for (;;) {
        print("? ");
        const std::string reply = lineInput();
        double value = 0;
        if (isNumber(reply, value)) return value;
        printLine("Redo from start");
    }
}

void Console::printLine(std::string_view text) {
    print(text);
    newLine();
}

}  // namespace platform
