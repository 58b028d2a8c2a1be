// The terminal screen's drawing, read back through a small emulator of the sequences it may
// send, and the choice of colours from the environment.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "image/font8x8.h"
#include "platform/backends/backend.h"
#include "platform/backends/terminal/terminal_screen.h"
#include "platform/pc/pc.h"
#include "terminal_support.h"

namespace platform {
namespace {

using namespace terminal_test;

// Feeds what TerminalScreen sends into Emulator, which keeps a grid of characters, colours and
// blink, and compares that grid with the cells that were to be drawn. The ScreenTest fixture holds
// the cells and the colour table; a test changes them, calls draw and then checks either the grid
// or the bytes sent. Screen and emulator both remember earlier draws, so a pair must see the same
// output in the same order, except where a test replaces the terminal on purpose. These tests run
// once for each colour mode, and the last two check colour selection and the 256-colour palette
// directly.
constexpr Rgb defaultColour = 0xFF000000;  // the terminal's own colour, after a reset

// Starts in defaultColour, whose top byte is set; a colour built from red, green and blue has that
// byte clear, so a cell left in the terminal's own colours cannot pass for black.
struct EmulatedCell {
    char32_t ch = U' ';
    Rgb fg = defaultColour, bg = defaultColour;
    bool blink = false;
};

// Cursor addressing, clearing, colours and cursor visibility, with autowrap off; anything
// else the screen sends, and any character that would leave the screen, is a failure.
class Emulator {
public:
    Emulator(int columns, int rows) : columns_(columns), rows_(rows), cells_(columns * rows) {}

    // Each helper returns the index of the first byte it did not use. Position and colours carry
    // over to the next call, but a sequence must be whole within one call.
    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            unsigned char b = bytes[i];
            if (b == 0x1B) {
                i = sequence(bytes, i);
            } else if (b < 0x20 || b == 0x7F) {
                // Carriage return and line feed fail here too: the screen has to move with cursor
                // addressing.
                ADD_FAILURE() << "control byte " << int{b};
                ++i;
            } else {
                i = character(bytes, i);
            }
        }
    }
    const EmulatedCell& at(int row, int column) const { return cells_[row * columns_ + column]; }
    bool cursorVisible() const { return cursorVisible_; }
    int row() const { return row_; }
    int column() const { return column_; }

private:
    // With i at the ESC, scans to the final byte. For ESC [ 1 ; 5 H starting at index 0, j stops
    // at 5, the parameters are "1;5" and the result is 6.
    std::size_t sequence(std::string_view s, std::size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') {
            ADD_FAILURE() << "not a CSI sequence";
            // Skips the rest of the input, so one bad sequence does not set off a string of
            // further failures.
            return s.size();
        }
        std::size_t j = i + 2;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?')) ++j;
        if (j == s.size()) {
            ADD_FAILURE() << "unfinished sequence";
            return j;
        }
        std::string parameters(s.substr(i + 2, j - i - 2));
        apply(parameters, s[j]);
        return j + 1;
    }

    // Starts with one zero, so the result is never empty and a left-out number reads as 0: "1;5"
    // gives 1 and 5, ";5" gives 0 and 5.
    static std::vector<int> numbers(const std::string& parameters) {
        std::vector<int> result{0};
        for (char c : parameters) {
            if (c == ';') {
                result.push_back(0);
            } else {
                result.back() = result.back() * 10 + (c - '0');
            }
        }
        return result;
    }

    void apply(const std::string& parameters, char final) {
        if (!parameters.empty() && parameters[0] == '?') {
            if (parameters == "?25")
                cursorVisible_ = final == 'h';
            else
                ADD_FAILURE() << "private mode " << parameters;
            return;
        }
        std::vector<int> n = numbers(parameters);
        if (final == 'H') {
            // Terminals count rows and columns from 1 and the grid from 0, so "3;8" goes to row 2,
            // column 7.
            row_ = n[0] - 1;
            column_ = n.size() > 1 ? n[1] - 1 : 0;
            atEdge_ = false;
            EXPECT_TRUE(row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_)
                << "cursor moved off the screen to " << row_ << "," << column_;
        } else if (final == 'J' && n[0] == 2) {
            // Clearing paints with the colours now in force, as terminals with background colour
            // erase do, so a clear sent under the wrong background is noticed.
            for (EmulatedCell& cell : cells_) cell = EmulatedCell{' ', fg_, bg_, false};
        } else if (final == 'm') {
            colours(n);
        } else {
            ADD_FAILURE() << "sequence " << parameters << final;
        }
    }

    static Rgb basic(int ansi, bool bright) {
        // ANSI has red in bit 0 and blue in bit 2, the PC attribute the other way round, so the
        // two are swapped: ANSI 1, red, becomes 4, and ANSI 3 becomes 6, brown.
        int ibm = (ansi & 2) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
        return standardColours[ibm + (bright ? 8 : 0)];
    }

    // Takes the numbers from left to right, as one sequence can carry several settings; 0 resets
    // the colours and the blink together.
    void colours(const std::vector<int>& n) {
        for (std::size_t k = 0; k < n.size(); ++k) {
            int v = n[k];
            if (v == 0) {
                fg_ = bg_ = defaultColour;
                blink_ = false;
            } else if (v == 5 || v == 25) {
                blink_ = v == 5;
            } else if ((v == 38 || v == 48) && k + 2 < n.size() && n[k + 1] == 5) {
                (v == 38 ? fg_ : bg_) = platform::paletteEntryColour(n[k + 2]);
                // Steps over the numbers that belong to this colour; otherwise they would be read
                // as settings of their own, a 5 among them as blink.
                k += 2;
            } else if ((v == 38 || v == 48) && k + 4 < n.size() && n[k + 1] == 2) {
                // 255, 255 and 85 make 0xFFFF55. A sequence with too few numbers misses the size
                // check above and ends as a failure.
                Rgb c = static_cast<Rgb>((n[k + 2] << 16) | (n[k + 3] << 8) | n[k + 4]);
                (v == 38 ? fg_ : bg_) = c;
                k += 4;
            } else if (v >= 30 && v <= 37) {
                fg_ = basic(v - 30, false);
            } else if (v >= 90 && v <= 97) {
                fg_ = basic(v - 90, true);
            } else if (v >= 40 && v <= 47) {
                bg_ = basic(v - 40, false);
            } else if (v >= 100 && v <= 107) {
                bg_ = basic(v - 100, true);
            } else {
                ADD_FAILURE() << "colour " << v;
            }
        }
    }

    std::size_t character(std::string_view s, std::size_t i) {
        unsigned char b = s[i];
        // The lead byte gives the length in UTF-8, and 0x7F shifted by it masks off the length
        // bits. For E2 96 80 the length is 3, the mask 0x0F, and the value grows from 0x2 to 0x96
        // to 0x2580, the upper half block.
        int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (s[i + k] & 0x3F);
        EXPECT_FALSE(atEdge_) << "a character past the end of row " << row_;
        cells_[row_ * columns_ + column_] = EmulatedCell{c, fg_, bg_, blink_};
        if (column_ + 1 < columns_)
            ++column_;
        else
            atEdge_ = true;
        return i + length;
    }

    int columns_, rows_;
    std::vector<EmulatedCell> cells_;
    int row_ = 0, column_ = 0;
    // Set once the last column has been written; the column then stays where it is. Only a cursor
    // move clears it, so one character in the last column is fine and a second is a failure.
    bool atEdge_ = false;
    bool cursorVisible_ = true;
    Rgb fg_ = defaultColour, bg_ = defaultColour;
    bool blink_ = false;
};

// The parameter is the colour mode given to the screen. The default colour table is used unless a
// test changes dac.
class ScreenTest : public ::testing::TestWithParam<TerminalColours> {
protected:
    ScreenTest() { cells.fill(' ' | 0x0700); }

    // Points at the fixture's own arrays, so a change to cells or dac shows in the next draw
    // without further steps.
    TextScreen text() {
        TextScreen t;
        t.cells = cells.data();
        t.dac = dac.data();
        return t;
    }
    // A row is 80 cells apart from the next even when the terminal is narrower. Text is not cut at
    // the row's end, so it must fit.
    void put(int row, int column, std::string_view s, std::uint8_t attribute) {
        for (char c : s) cells[row * 80 + column++] = static_cast<std::uint8_t>(c) | attribute << 8;
    }
    // Draws the cells and passes what was sent on to `terminal`; returns what was sent.
    std::string draw(TerminalScreen& screen, Emulator& terminal) {
        std::string out;
        screen.drawText(text(), out);
        terminal.feed(out);
        return out;
    }
    // Every cell that fits shows its character in its colours.
    void expectShows(const Emulator& terminal, int columns, int rows) {
        // The limits are the terminal's size, while the index keeps the stride of 80.
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                std::uint16_t cell = cells[row * 80 + column];
                std::uint8_t attribute = cell >> 8;
                const EmulatedCell& shown = terminal.at(row, column);
                SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
                char32_t expected = image::cp437ToUnicode(cell & 0xFF);
                // A character that maps to a control code must be drawn as a space, since sending
                // the code itself would act on the terminal.
                if (expected < 0x20) expected = U' ';
                // ASSERT leaves at the first wrong cell, where EXPECT could report all 2000.
                ASSERT_EQ(shown.ch, expected);
                // The exact colour is wanted in every mode, so a near palette entry such as 130
                // for brown would fail.
                ASSERT_EQ(shown.fg, standardColours[attribute & 0x0F]);
                // Three bits only, as bit 7 is the blink: 0xCE is colour 14 on 4, blinking.
                ASSERT_EQ(shown.bg, standardColours[(attribute >> 4) & 7]);
                ASSERT_EQ(shown.blink, (attribute & 0x80) != 0);
            }
        }
    }

    std::array<std::uint16_t, 80 * 25> cells{};
    std::array<std::uint8_t, 768> dac = defaultDac();
};

TEST_P(ScreenTest, DrawsEveryCharacterAndColour) {
    // The character runs through all 256 codes, and so does the attribute: 7 has no factor in
    // common with 256, so 256 steps of 7 reach every value once.
    for (int i = 0; i < 80 * 25; ++i)
        cells[i] = static_cast<std::uint16_t>((i & 0xFF) | (i * 7 % 256) << 8);
    TerminalScreen screen(GetParam(), 80, 25);
    Emulator terminal(80, 25);
    draw(screen, terminal);
    expectShows(terminal, 80, 25);
}

TEST_P(ScreenTest, SendsOnlyWhatChanged) {
    put(1, 2, "Sound Card?", 0x0F);
    TerminalScreen screen(GetParam(), 80, 25);
    Emulator terminal(80, 25);
    draw(screen, terminal);
    EXPECT_EQ(draw(screen, terminal), "");  // nothing changed, the cursor stayed

    // One changed cell: attribute 0x4E is colour 14 on 4. The unchanged question in row 1 must not
    // be sent again.
    put(10, 40, "X", 0x4E);
    const std::string sent = draw(screen, terminal);
    EXPECT_NE(sent.find('X'), std::string::npos);
    EXPECT_EQ(sent.find("Sound"), std::string::npos);
    expectShows(terminal, 80, 25);

    // Many small changes in a row keep the terminal right.
    std::mt19937 random(7);
    // The seed is fixed, so a failure can be repeated. Comparing after all the rounds shows
    // whether the screen's record and the terminal have drifted apart.
    for (int round = 0; round < 20; ++round) {
        for (int k = 0; k < 30; ++k)
            cells[random() % cells.size()] = static_cast<std::uint16_t>(random());
        draw(screen, terminal);
    }
    expectShows(terminal, 80, 25);
}

TEST_P(ScreenTest, FollowsTheColourTable) {
    put(0, 0, "Brown", 0x06);
    TerminalScreen screen(GetParam(), 80, 25);
    Emulator terminal(80, 25);
    draw(screen, terminal);
    EXPECT_EQ(terminal.at(0, 0).fg, standardColours[6]);

    // Colour 6 comes from entry 20; make it pure yellow.
    dac[20 * 3 + 0] = 63;
    // Entries hold levels from 0 to 63, so 63 becomes 0xFF and 21 becomes 0x55. The resulting
    // 0xFFFF55 is also one of the sixteen standard colours, so each mode can show it exactly.
    dac[20 * 3 + 1] = 63;
    dac[20 * 3 + 2] = 21;
    // No cell has changed since the last draw; the new colour table alone must cause the drawing.
    draw(screen, terminal);
    // Column 4 is the last letter of the word, so this also shows that the change went beyond the
    // first cell.
    EXPECT_EQ(terminal.at(0, 4).fg, 0xFFFF55u);
}

TEST_P(ScreenTest, DrawsWhatFitsInASmallTerminal) {
    // Takes columns 36 to 43. On 40 columns A to D fit, and E is the first letter that must not be
    // sent.
    put(2, 36, "ABCDEFGH", 0x1F);
    put(20, 0, "below", 0x1F);
    TerminalScreen screen(GetParam(), 40, 10);
    Emulator terminal(40, 10);  // fails on anything drawn off its edges
    const std::string sent = draw(screen, terminal);
    expectShows(terminal, 40, 10);
    EXPECT_EQ(sent.find('E'), std::string::npos);
    EXPECT_EQ(sent.find("below"), std::string::npos);
}

TEST_P(ScreenTest, PlacesAndShowsTheCursor) {
    TerminalScreen screen(GetParam(), 40, 10);
    Emulator terminal(40, 10);
    TextScreen t = text();
    struct Case {
        int row, column;
        bool visible;
        bool shown;
    };
    // The cases share one screen and one emulator, so their order matters. The fourth puts the
    // cursor in row 12 of a terminal with 10 rows, where it has to be hidden, and the last checks
    // that it comes back.
    const Case cases[] = {{3, 7, true, true},
                          {3, 7, false, false},
                          {9, 39, true, true},
                          {12, 5, true, false},
                          {0, 0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " " << c.visible);
        t.cursorRow = c.row;
        t.cursorColumn = c.column;
        t.cursorVisible = c.visible;
        std::string out;
        screen.drawText(t, out);
        terminal.feed(out);
        EXPECT_EQ(terminal.cursorVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(terminal.row(), c.row);
            EXPECT_EQ(terminal.column(), c.column);
        }
    }
}

TEST_P(ScreenTest, RedrawsEverythingAfterInvalidate) {
    put(5, 5, "kept", 0x2F);
    TerminalScreen screen(GetParam(), 80, 25);
    // The first drawing is kept from the emulator. Without the invalidate the second would find
    // nothing changed and send nothing, leaving the new terminal blank.
    std::string out;
    screen.drawText(text(), out);
    screen.invalidate();
    Emulator fresh(80, 25);  // a terminal that lost what was on it
    draw(screen, fresh);
    expectShows(fresh, 80, 25);
}

// A picture scaled into the terminal: the upper half of each cell is one pixel row, the lower
// half the next.
TEST_P(ScreenTest, DrawsPicturesWithHalfBlocks) {
    Picture picture;
    picture.width = 320;
    picture.height = 200;
    // 200 pixel rows are to be shown with the height of 240, which makes the picture 4 to 3 in
    // shape.
    picture.aspectHeight = 240;
    picture.rgb.resize(320 * 200 * 3);
    for (int y = 0; y < 200; ++y) {
        // Channel 0 is red and 2 is blue, so the upper 100 rows are red and the lower 100 blue.
        for (int x = 0; x < 320; ++x) picture.pixel(x, y)[y < 100 ? 0 : 2] = 0xFF;  // red, blue
    }
    TerminalScreen screen(GetParam(), 80, 25);
    Emulator terminal(80, 25);
    std::string out;
    screen.drawPicture(picture, out);
    terminal.feed(out);
    EXPECT_FALSE(terminal.cursorVisible());

    // 320x240 in shape into 80x50 half-cells: 66 columns wide, centred.
    const Rgb red = 0xFF0000, blue = 0x0000FF;
    for (int column = 0; column < 80; ++column) {
        SCOPED_TRACE(column);
        // 50 half-cells high at 4 to 3 gives 66 whole columns, and the 14 left over are split into
        // 7 on each side: columns 7 to 72.
        bool inside = column >= 7 && column < 73;
        // The upper half block shows its foreground above and its background below, so one cell
        // carries two pixels.
        EXPECT_EQ(terminal.at(0, column).ch, inside ? U'\u2580' : U' ');
        if (!inside) continue;
        // Pure red and blue are in the 256-colour palette too.
        const bool basic = GetParam() == TerminalColours::Basic16;
        // With sixteen colours the nearest to pure red is 0xAA0000, off by 85 in one channel;
        // bright red, 0xFF5555, is off by 85 in two.
        EXPECT_EQ(terminal.at(0, column).fg, basic ? standardColours[4] : red);
        EXPECT_EQ(terminal.at(24, column).bg, basic ? standardColours[1] : blue);
    }

    // Emptied so that the comparison sees only what the second call sends.
    out.clear();
    screen.drawPicture(picture, out);
    EXPECT_EQ(out, "");  // unchanged

    // Back to text: the picture is cleared away.
    draw(screen, terminal);
    // All cells are blanks here, so a half block left over from the picture would fail.
    expectShows(terminal, 80, 25);
}

INSTANTIATE_TEST_SUITE_P(Colours, ScreenTest,
                         ::testing::Values(TerminalColours::TrueColour, TerminalColours::Palette256,
                                           TerminalColours::Basic16),
                         [](const auto& info) {
                             switch (info.param) {
                                 case TerminalColours::TrueColour:
                                     return "TrueColour";
                                 case TerminalColours::Palette256:
                                     return "Palette256";
                                 case TerminalColours::Basic16:
                                     // Leaves the switch for the return below it, which gives the
                                     // function a result on every path.
                                     break;
                             }
                             return "Basic16";
                         });

TEST(TerminalColoursTest, FollowColortermThenTerm) {
    struct Case {
        const char* colorterm;  // nullptr: not set
        const char* term;
        TerminalColours colours;
    };
    // "truecolor" or "24bit" in the first variable wins whatever the terminal is called; after
    // that the terminal's name decides. "256color" in the first counts for nothing, as the "linux"
    // case shows.
    const Case cases[] = {{"truecolor", "xterm", TerminalColours::TrueColour},
                          {"24bit", nullptr, TerminalColours::TrueColour},
                          {"truecolor", "tmux-256color", TerminalColours::TrueColour},
                          {nullptr, "tmux-256color", TerminalColours::Palette256},
                          {"", "xterm-256color", TerminalColours::Palette256},
                          {"256color", "screen-256color", TerminalColours::Palette256},
                          {"", "xterm", TerminalColours::Basic16},
                          {"256color", "linux", TerminalColours::Basic16},
                          {nullptr, nullptr, TerminalColours::Basic16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colorterm ? c.colorterm : "(unset)") + " " +
                     (c.term ? c.term : "(unset)"));
        EXPECT_EQ(platform::terminalColoursFor(c.colorterm, c.term), c.colours);
    }
}

TEST(TerminalColoursTest, PaletteEntriesAreXtermsAndTheNearestIsChosen) {
    // Entry 16 opens a cube of 6 levels per channel, numbered 16 + 36 red + 6 green + blue, so 196
    // is red at level 5. From 232 on come greys in steps of 10 from 8, which makes the last one
    // 238, or 0xEE.
    EXPECT_EQ(platform::paletteEntryColour(16), 0x000000u);
    EXPECT_EQ(platform::paletteEntryColour(196), 0xFF0000u);
    EXPECT_EQ(platform::paletteEntryColour(231), 0xFFFFFFu);
    EXPECT_EQ(platform::paletteEntryColour(232), 0x080808u);
    EXPECT_EQ(platform::paletteEntryColour(255), 0xEEEEEEu);
    // A colour that is in the palette must come back exactly. The loop begins at 16 because
    // terminals often let the user change the entries below.
    for (int entry = 16; entry < 256; ++entry) {
        const std::uint32_t colour = platform::paletteEntryColour(entry);
        EXPECT_EQ(platform::paletteEntryColour(platform::nearestPaletteEntry(colour)), colour)
            << entry;
    }
    // Grey 244 is 8 + 10 * 12 = 128, one away from 127 in each channel, while the cube's nearest
    // level, 135, is 8 away.
    EXPECT_EQ(platform::nearestPaletteEntry(0x7F7F7F), 244);  // a grey, not the cube's 0x5F/0x87
    // 130 is 16 + 36 * 3 + 6 * 1, levels 175, 95 and 0, which is 5 off in red and 10 in green.
    EXPECT_EQ(platform::nearestPaletteEntry(0xAA5500), 130);  // brown: 0xAF5F00
}

}  // namespace
}  // namespace platform
