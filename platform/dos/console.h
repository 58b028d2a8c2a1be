// Console printing as BASIC does it, on the text screen or, in mode 13h, in the 8x8 font on
// the graphics screen: print, print a line, locate, colour, clear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/clock.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/video.h"

namespace platform {

class Console {
public:
    // Prints into `video`, reads lines from `keyboard` and enters the PC through `clock` after
    // each print, so what was printed is shown.
    Console(Video& video, Keyboard& keyboard, Clock& clock)
        : video_(video), keyboard_(keyboard), clock_(clock) {}
    // Prints code page 437 text at the cursor. A text that does not fit on the rest of the
    // current line starts on the next line (unless the cursor is at the line's start); text
    // longer than a line wraps; a line end at the bottom row scrolls the screen up.
    void print(std::string_view text);
    void printLine(std::string_view text = {});
    void newLine();
    // Blanks the rest of the cursor's row in the current colours; the cursor stays.
    void clearToLineEnd();
    // LOCATE row, column (1-based; 0 keeps that coordinate).
    void locate(int row, int column = 0);
    // COLOR foreground, background (text modes: 0..15 and 0..7; mode 13h: any index).
    void color(int foreground, int background = -1);
    void cls();
    int row() const { return row_ + 1; }        // 1-based, as CSRLIN
    int column() const { return column_ + 1; }  // 1-based, as POS(0)
    int columns() const;
    int rows() const;
    int foreground() const { return fg_; }
    int background() const { return bg_; }
    // LINE INPUT: reads a line typed at the cursor, echoed, with Backspace; Enter ends it (and
    // the line). At most 255 characters.
    std::string lineInput();
    // INPUT to a number: prints "? ", reads a line; a reply that is not one number gets
    // "Redo from start" and the question again. An empty reply is 0.
    double inputNumber();
    // Also write everything printed to standard output, as UTF-8.
    void setEcho(bool echo) { echo_ = echo; }
    // Called by the video device after a mode change.
    void modeChanged();

private:
    void putChar(std::uint8_t ch);
    void wrap();
    void lineEnd();
    void scrollUp();
    void syncCursor();
    Video& video_;
    Keyboard& keyboard_;
    Clock& clock_;
    int row_ = 0, column_ = 0;
    int fg_ = 7, bg_ = 0;
    bool echo_ = false;
};

}  // namespace platform
