// The terminal backend: the key decoder on its own, the screen drawing through a small
// terminal emulator, and the whole backend on a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "image/font8x8.h"
#include "platform/backends/backend.h"
#include "platform/backends/terminal/key_decoder.h"
#include "platform/backends/terminal/terminal_screen.h"
#include "platform/machine/pc.h"

namespace platform {

// GoogleTest finds this through the namespace of its argument, so it stands outside the unnamed
// namespace below. Both fields go through int, else a byte-sized ascii would print as a raw
// character, and std::dec undoes the sticky std::hex. The up key prints as {0, 0x48}.
void PrintTo(const BiosKey& key, std::ostream* os) {
    *os << "{" << int{key.ascii} << ", 0x" << std::hex << int{key.scan} << std::dec << "}";
}

namespace {

using Keys = std::vector<BiosKey>;

// ---------------------------------------------------------------------------------------------
// The key decoder

constexpr BiosKey up{0, 0x48}, down{0, 0x50}, right{0, 0x4D}, left{0, 0x4B};
constexpr BiosKey escKey{27, 0x01}, enter{13, 0x1C};

// One row of the decoder table: `keys` is all that must come out of `bytes`, counting what the
// final flush gives. `name` becomes part of the test's name.
struct DecoderCase {
    const char* name;
    // A view made from a literal ends at its first NUL, so a row cannot hold a zero byte this way.
    std::string_view bytes;
    Keys keys;
};

// Names must still differ once everything but letters and digits has become an underscore, since
// GoogleTest refuses duplicates. Mind the hex escapes when adding rows: they swallow each hex
// digit that follows, which is why Alt+1 is written with \x31 and not a plain 1 after the ESC.
const DecoderCase decoderCases[] = {
    // Printable characters carry the scan code of their key, shifted or not.
    {"letter", "y", {{'y', 0x15}}},
    {"capital", "Y", {{'Y', 0x15}}},
    {"digit", "1", {{'1', 0x02}}},
    {"shifted digit", "!", {{'!', 0x02}}},
    {"space", " ", {{' ', 0x39}}},
    {"punctuation", "/\\~\"", {{'/', 0x35}, {'\\', 0x2B}, {'~', 0x29}, {'"', 0x28}}},
    {"carriage return", "\r", {enter}},
    {"line feed", "\n", {enter}},
    {"delete as backspace", "\x7f", {{8, 0x0E}}},
    {"backspace", "\x08", {{8, 0x0E}}},
    {"tab", "\t", {{9, 0x0F}}},
    {"ctrl+a", "\x01", {{1, 0x1E}}},
    {"ctrl+z", "\x1a", {{26, 0x2C}}},
    // Cursor keys, in both the normal and the application form.
    {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {up, down, right, left}},
    {"application arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {up, down, right, left}},
    {"home end", "\x1b[H\x1b[F\x1bOH\x1bOF", {{0, 0x47}, {0, 0x4F}, {0, 0x47}, {0, 0x4F}}},
    {"vt220 block",
     "\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
     {{0, 0x47}, {0, 0x4F}, {0, 0x49}, {0, 0x51}, {0, 0x52}, {0, 0x53}}},
    {"rxvt home end", "\x1b[7~\x1b[8~", {{0, 0x47}, {0, 0x4F}}},
    {"f1-f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {{0, 0x3B}, {0, 0x3C}, {0, 0x3D}, {0, 0x3E}}},
    {"f5-f12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {{0, 0x3F}, {0, 0x40}, {0, 0x41}, {0, 0x42}, {0, 0x43}, {0, 0x44}, {0, 0x85}, {0, 0x86}}},
    {"vt220 f1", "\x1b[11~", {{0, 0x3B}}},
    {"linux console f1 f5", "\x1b[[A\x1b[[E", {{0, 0x3B}, {0, 0x3F}}},
    // Modifiers as xterm reports them.
    {"ctrl+up", "\x1b[1;5A", {{0, 0x8D}}},
    {"shift+up is up", "\x1b[1;2A", {up}},
    {"shift+f1", "\x1b[1;2P", {{0, 0x54}}},
    {"ctrl+f5", "\x1b[15;5~", {{0, 0x62}}},
    {"alt+f12", "\x1b[24;3~", {{0, 0x8C}}},
    {"shift+tab", "\x1b[Z", {{0, 0x0F}}},
    // Alt+key arrives as ESC and the key.
    {"alt+x", "\x1bx", {{0, 0x2D}}},
    {"alt+1", "\x1b\x31", {{0, 0x78}}},
    {"two escapes then up", "\x1b\x1b[A", {escKey, up}},
    // UTF-8: characters of code page 437 only.
    {"e acute", "\xc3\xa9", {{0x82, 0}}},
    {"one half", "\xc2\xbd", {{0xAB, 0}}},
    {"box drawing", "\xe2\x95\x90", {{0xCD, 0}}},
    {"euro is not in the code page", "\xe2\x82\xac", {}},
    {"invalid byte", "\xffy", {{'y', 0x15}}},
    {"broken character", "\xc3y", {{'y', 0x15}}},
    // Sequences we do not know are dropped whole, with nothing left over.
    {"unknown tilde key", "\x1b[99~y", {{'y', 0x15}}},
    {"bracketed paste mark", "\x1b[200~y", {{'y', 0x15}}},
    {"device report", "\x1b[?1;2cy", {{'y', 0x15}}},
    {"many parameters", "\x1b[1;2;3;4;5Xy", {{'y', 0x15}}},
    {"unknown ss3", "\x1bOzy", {{'y', 0x15}}},
    {"sequence cut by a control byte", "\x1b[1\r", {enter}},
    {"mixed", "y\x1b[Ay", {{'y', 0x15}, up, {'y', 0x15}}},
};

class KeyDecoderTest : public ::testing::TestWithParam<DecoderCase> {};

// All at once, or a byte at a time as a slow line delivers it: the same keys.
TEST_P(KeyDecoderTest, DecodesWholeAndSplit) {
    const DecoderCase& c = GetParam();
    TerminalKeyDecoder whole;
    // feed() may hold back bytes that could still grow into a sequence, so the flush is part of
    // the result: it lets go of anything held at the end of a row.
    Keys keys = whole.feed(c.bytes);
    for (BiosKey key : whole.flush()) keys.push_back(key);
    EXPECT_EQ(keys, c.keys);

    TerminalKeyDecoder split;
    Keys splitKeys;
    // The view covers a loop variable that is gone after this step, so a decoder passes only if it
    // keeps its own copy of the bytes it holds back between calls.
    for (char byte : c.bytes) {
        for (BiosKey key : split.feed(std::string_view(&byte, 1))) splitKeys.push_back(key);
    }
    for (BiosKey key : split.flush()) splitKeys.push_back(key);
    EXPECT_EQ(splitKeys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyDecoderTest, ::testing::ValuesIn(decoderCases),
                         [](const auto& info) {
                             std::string name;
                             for (char c : std::string_view(info.param.name)) {
                                 // Test names may hold only letters, digits and underscores:
                                 // "ctrl+a" turns into ctrl_a. The cast matters because isalnum is
                                 // undefined for negative values, which a plain char can have.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Walks through both ends of the ambiguity of ESC. It may be the Esc key or the start of a
// sequence, so feed() gives nothing and pending() tells the caller to wait a little before it
// calls flush().
TEST(KeyDecoder, LoneEscapeWaitsForTheRestOfASequence) {
    TerminalKeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b").empty());
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.feed("[A"), Keys{up});  // the rest came in time: no Esc
    EXPECT_FALSE(decoder.pending());

    EXPECT_TRUE(decoder.feed("\x1b").empty());
    EXPECT_EQ(decoder.flush(), Keys{escKey});  // nothing followed
    EXPECT_FALSE(decoder.pending());
    // The flush must also forget the ESC. Were it still held, this y would come out as Alt+y, with
    // ascii 0.
    EXPECT_EQ(decoder.feed("y"), (Keys{{'y', 0x15}}));
}

// The held bytes are the start of Ctrl+Up, which "A" would complete. After the flush the same "A"
// has to be a plain capital with scan code 0x1E and not the 0x8D of Ctrl+Up.
TEST(KeyDecoder, UnfinishedSequenceIsDroppedOnFlush) {
    TerminalKeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b[1;5").empty());
    EXPECT_TRUE(decoder.flush().empty());
    EXPECT_EQ(decoder.feed("A"), (Keys{{'A', 0x1E}}));
}

TEST(KeyDecoder, EveryPrintableCharacterHasItsKey) {
    for (int c = 0x20; c < 0x7F; ++c) {
        SCOPED_TRACE(c);
        auto key = keyForByte(static_cast<unsigned char>(c));
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->ascii, c);
        EXPECT_NE(key->scan, 0);
        if (c >= 'a' && c <= 'z') {
            // The capital lies 32 below its small letter, 'a' being 97 and 'A' 65. Both sit on one
            // key, so only the ascii may differ.
            EXPECT_EQ(keyForByte(c - 32)->scan, key->scan);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing, read back through a small emulator of the sequences the screen may send

using Rgb = std::uint32_t;
// The set top byte keeps this apart from every 0xRRGGBB value, black included, so a cell drawn
// without an explicit colour cannot pass for a black one.
constexpr Rgb defaultColour = 0xFF000000;  // the terminal's own colour, after a reset

// Indexed by the four colour bits of a text attribute: 1 is blue, 2 green, 4 red, and 8 makes it
// bright. Entry 6 breaks the pattern with half the green, which makes brown out of dark yellow.
constexpr std::array<Rgb, 16> standardColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// What the emulator holds for one position. A cell that was never drawn or cleared keeps the
// default colours, and expectShows() then rejects it even if a blank was wanted there.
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

    // Cursor and colours carry over from one call to the next, but half a sequence does not: each
    // call must bring whole sequences and whole characters. The helpers return the index after
    // what they consumed, which moves the loop on.
    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            unsigned char b = bytes[i];
            if (b == 0x1B) {
                i = sequence(bytes, i);
            } else if (b < 0x20 || b == 0x7F) {
                // Line feed and carriage return count too, so the screen has to place text by
                // cursor addressing alone.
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
    std::size_t sequence(std::string_view s, std::size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') {
            ADD_FAILURE() << "not a CSI sequence";
            // Without a known form there is no telling where the sequence ends, so the rest of
            // this call's bytes is skipped and one mistake does not set off a string of failures.
            return s.size();
        }
        // Stops at the first byte that is no parameter, which is the final byte naming the
        // command: for ESC [ 3 ; 7 H, j ends on the H and the parameters are "3;7".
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

    // Splits at semicolons and reads an absent number as 0. "38;2;255" gives {38, 2, 255}, "1;;3"
    // gives {1, 0, 3}, and an empty string gives {0}, so n[0] can be read without a check.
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
        // Must come before numbers(), which knows digits and semicolons only. With "?25" the final
        // h shows the cursor and l hides it.
        if (!parameters.empty() && parameters[0] == '?') {
            if (parameters == "?25")
                cursorVisible_ = final == 'h';
            else
                ADD_FAILURE() << "private mode " << parameters;
            return;
        }
        std::vector<int> n = numbers(parameters);
        if (final == 'H') {
            // Positions are counted from 1 on the wire and from 0 here, so "3;7" means row 2,
            // column 6. One parameter alone means the first column.
            row_ = n[0] - 1;
            column_ = n.size() > 1 ? n[1] - 1 : 0;
            // Addressing the cursor is the one thing that makes the last column writable again
            // after a character went there.
            atEdge_ = false;
            EXPECT_TRUE(row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_)
                << "cursor moved off the screen to " << row_ << "," << column_;
        } else if (final == 'J' && n[0] == 2) {
            // Clearing paints with the colours now in force, as terminals with background colour
            // erase do. A screen that clears before it sets its colours leaves default-coloured
            // cells behind, and expectShows() notices. The cursor stays where it was.
            for (EmulatedCell& cell : cells_) cell = EmulatedCell{' ', fg_, bg_, false};
        } else if (final == 'm') {
            colours(n);
        } else {
            ADD_FAILURE() << "sequence " << parameters << final;
        }
    }

    // ANSI numbers have red in bit 0 and blue in bit 2, the BIOS the other way round, so those two
    // bits swap and green stays. ANSI 1 (red) becomes 4, ANSI 4 (blue) becomes 1, and ANSI 3
    // becomes 6, the brown.
    static Rgb basic(int ansi, bool bright) {
        int ibm = (ansi & 2) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
        return standardColours[ibm + (bright ? 8 : 0)];
    }

    // Goes through one colour command from left to right, so a later parameter wins over an
    // earlier one. The extended forms after 38 and 48 take several parameters at once; their
    // operands must be skipped, or the 5 in "38;5;196" would be read as blink. A bare m arrives as
    // {0} and resets.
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
                // Passes the 5 and the entry number; the loop's own step then passes the last of
                // them.
                k += 2;
            } else if ((v == 38 || v == 48) && k + 4 < n.size() && n[k + 1] == 2) {
                // Three bytes, red first: 38;2;255;255;85 gives 0xFFFF55.
                Rgb c = static_cast<Rgb>((n[k + 2] << 16) | (n[k + 3] << 8) | n[k + 4]);
                (v == 38 ? fg_ : bg_) = c;
                k += 4;
            } else if (v >= 30 && v <= 37) {
                fg_ = basic(v - 30, false);
            } else if (v >= 90 && v <= 97) {
                // 91 is bright red: basic(1, true) swaps 1 to 4, adds 8 and takes entry 12,
                // 0xFF5555.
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
        // The lead byte gives the length of the UTF-8 character. Below, 0x7F >> length leaves just
        // its payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. Each further byte
        // adds six bits, so E2 95 90 builds up as 2, 0x95, 0x2550.
        int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (s[i + k] & 0x3F);
        // With autowrap off a real terminal would overwrite its last column here and hide the
        // mistake, so it is caught as soon as one character too many arrives.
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
    // Set once the last column has been written. column_ cannot go further, so this tells "about
    // to write the last column" from "already did".
    bool atEdge_ = false;
    bool cursorVisible_ = true;
    Rgb fg_ = defaultColour, bg_ = defaultColour;
    bool blink_ = false;
};

// The BIOS text colour table: the 16 colours at the entries the text modes use.
std::array<std::uint8_t, 768> defaultDac() {
    // Position is the attribute's colour, value the table entry it is looked up in: colour 6 reads
    // entry 20, and the bright colours 8 to 15 read 56 to 63.
    constexpr int entries[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    std::array<std::uint8_t, 768> dac{};
    for (int i = 0; i < 16; ++i) {
        for (int k = 0; k < 3; ++k) {
            // The table holds 6 bits for each of red, green and blue, so the low two bits go: 0xAA
            // becomes 42, 0x55 becomes 21, 0xFF becomes 63. Brown thus fills bytes 60 to 62 with
            // 42, 21, 0.
            dac[entries[i] * 3 + k] = ((standardColours[i] >> (16 - 8 * k)) & 0xFF) >> 2;
        }
    }
    return dac;
}

// Each test owns a full 80x25 text screen and colour table. It changes them through put() or
// directly, draws them into an Emulator, and compares the two with expectShows(). The parameter is
// the colour mode, so every test here runs once for each.
class ScreenTest : public ::testing::TestWithParam<TerminalColours> {
protected:
    // Blanks in light grey on black: the character is the low byte, the attribute the high one,
    // giving 0x0720.
    ScreenTest() { cells.fill(' ' | 0x0700); }

    // Lends pointers to the fixture's arrays and copies nothing, so a TextScreen taken earlier
    // sees later changes to the cells.
    TextScreen text() {
        TextScreen t;
        t.cells = cells.data();
        t.dac = dac.data();
        return t;
    }
    void put(int row, int column, std::string_view s, std::uint8_t attribute) {
        // The text runs on from `column` with no clipping. The shift binds tighter than the |, so
        // 'X' with attribute 0x4E is stored as 0x4E58.
        for (char c : s) cells[row * 80 + column++] = static_cast<std::uint8_t>(c) | attribute << 8;
    }
    // Draws the cells and passes what was sent on to `terminal`; returns what was sent.
    std::string draw(TerminalScreen& screen, Emulator& terminal) {
        // A screen sends differences from what it believes is displayed, so all its output must
        // reach the same emulator, in order. Sending through here keeps the two in step.
        std::string out;
        screen.drawText(text(), out);
        terminal.feed(out);
        return out;
    }
    // Every cell that fits shows its character in its colours.
    void expectShows(const Emulator& terminal, int columns, int rows) {
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // The source is 80 cells wide whatever the terminal's size, hence the fixed 80
                // beside the `columns` limit.
                std::uint16_t cell = cells[row * 80 + column];
                std::uint8_t attribute = cell >> 8;
                const EmulatedCell& shown = terminal.at(row, column);
                SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
                char32_t expected = image::cp437ToUnicode(cell & 0xFF);
                // A character that maps to a control code cannot be sent to a terminal, so a blank
                // is expected in its place.
                if (expected < 0x20) expected = U' ';
                ASSERT_EQ(shown.ch, expected);
                // Exact equality is asked in the 256-colour mode as well. The nearest cube entry
                // to brown is 0xAF5F00 and would fail, so the standard colours have to reach the
                // terminal exactly.
                ASSERT_EQ(shown.fg, standardColours[attribute & 0x0F]);
                // The background has only three bits, the top bit of the attribute being blink.
                // 0x9F is white on blue, blinking: 15 in front, 9 & 7 = 1 behind.
                ASSERT_EQ(shown.bg, standardColours[(attribute >> 4) & 7]);
                ASSERT_EQ(shown.blink, (attribute & 0x80) != 0);
            }
        }
    }

    std::array<std::uint16_t, 80 * 25> cells{};
    std::array<std::uint8_t, 768> dac = defaultDac();
};

TEST_P(ScreenTest, DrawsEveryCharacterAndColour) {
    // 2000 cells go through all 256 characters, and since 7 and 256 share no factor, through all
    // 256 attributes too. Both repeat every 256 cells, so a given character always meets the same
    // attribute.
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

    put(10, 40, "X", 0x4E);
    const std::string sent = draw(screen, terminal);
    // A search for one letter works because none of the sequences the emulator accepts contains a
    // capital X.
    EXPECT_NE(sent.find('X'), std::string::npos);
    EXPECT_EQ(sent.find("Sound"), std::string::npos);
    expectShows(terminal, 80, 25);

    // Many small changes in a row keep the terminal right.
    std::mt19937 random(7);
    // Drawing after each batch makes every round depend on what the screen remembers of the rounds
    // before; a cell it wrongly takes for unchanged stays wrong until it is changed again. The
    // fixed seed gives the same run each time.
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
    // Widened back to 8 bits, 63, 63, 21 is 0xFFFF55. Only the table changes here and no cell
    // does, so comparing cells alone would send nothing.
    dac[20 * 3 + 1] = 63;
    dac[20 * 3 + 2] = 21;
    draw(screen, terminal);
    // Column 4 is the last letter of the word, which shows that the new colour got past its first
    // cell.
    EXPECT_EQ(terminal.at(0, 4).fg, 0xFFFF55u);
}

TEST_P(ScreenTest, DrawsWhatFitsInASmallTerminal) {
    // Columns 36 to 43 straddle the edge at 40: A to D fit and E is the first letter outside. Row
    // 20 lies wholly below the ten rows.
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
    // Taken in order on one screen: shown, then hidden at the same place, then in the very last
    // cell, then asked for on row 12 of a ten-row terminal, where it has to vanish, and at last
    // back in view.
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
        // Where a hidden cursor rests makes no difference to the user, so its position is left
        // open.
        if (c.shown) {
            EXPECT_EQ(terminal.row(), c.row);
            EXPECT_EQ(terminal.column(), c.column);
        }
    }
}

TEST_P(ScreenTest, RedrawsEverythingAfterInvalidate) {
    put(5, 5, "kept", 0x2F);
    TerminalScreen screen(GetParam(), 80, 25);
    std::string out;
    // This output is thrown away on purpose. The screen now believes its text is displayed while
    // `fresh` has seen none of it, so without invalidate() the next draw would send no cells and
    // the comparison would fail.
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
    // The 200 lines are meant to be seen at a height of 240, so the pixels are taller than wide
    // and the scaling must go by 320x240.
    picture.aspectHeight = 240;
    picture.rgb.resize(320 * 200 * 3);
    for (int y = 0; y < 200; ++y) {
        // Three bytes for each pixel: channel 0 makes the upper half red, channel 2 the lower half
        // blue.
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
        // The full height of 50 half-cells gives a width of 50 * 320 / 240 = 66, rounded down.
        // That leaves 14 columns, 7 on each side, so the picture covers 7 to 72.
        bool inside = column >= 7 && column < 73;
        // U+2580 fills the upper half of a cell with the foreground and leaves the lower half to
        // the background. So the top edge of the picture is read from fg in row 0 and the bottom
        // edge from bg in row 24.
        EXPECT_EQ(terminal.at(0, column).ch, inside ? U'\u2580' : U' ');
        if (!inside) continue;
        // Pure red and blue are in the 256-colour palette too.
        const bool basic = GetParam() == TerminalColours::Basic16;
        // Among the 16 colours 0xAA0000 is the closest to pure red: it is 0x55 off in one channel,
        // bright red in two.
        EXPECT_EQ(terminal.at(0, column).fg, basic ? standardColours[4] : red);
        EXPECT_EQ(terminal.at(24, column).bg, basic ? standardColours[1] : blue);
    }

    out.clear();
    screen.drawPicture(picture, out);
    EXPECT_EQ(out, "");  // unchanged

    // Back to text: the picture is cleared away.
    draw(screen, terminal);
    // The margins count as well as the picture's own cells: nothing of the picture may be left on
    // the whole 80x25.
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
    // COLORTERM decides only when it says truecolor or 24bit, whatever TERM is. Otherwise TERM is
    // asked for 256 colours. A COLORTERM of "256color" does not count by itself, as the row with
    // "linux" shows.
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
        // The checks for null come first because building a std::string from a null pointer is
        // undefined.
        SCOPED_TRACE(std::string(c.colorterm ? c.colorterm : "(unset)") + " " +
                     (c.term ? c.term : "(unset)"));
        EXPECT_EQ(platform::terminalColoursFor(c.colorterm, c.term), c.colours);
    }
}

// Entries 16 to 231 are a cube with six levels for each channel, numbered 16 + 36r + 6g + b, so
// 196 is r = 5 alone. From 232 on come greys, 8 and then steps of 10, ending at 238 (0xEE).
TEST(TerminalColoursTest, PaletteEntriesAreXtermsAndTheNearestIsChosen) {
    EXPECT_EQ(platform::paletteEntryColour(16), 0x000000u);
    EXPECT_EQ(platform::paletteEntryColour(196), 0xFF0000u);
    EXPECT_EQ(platform::paletteEntryColour(231), 0xFFFFFFu);
    EXPECT_EQ(platform::paletteEntryColour(232), 0x080808u);
    EXPECT_EQ(platform::paletteEntryColour(255), 0xEEEEEEu);
    // Starts at 16 since terminals let users change the first 16 colours. Each colour looked up
    // again must give itself, so an exact match always beats a near one.
    for (int entry = 16; entry < 256; ++entry) {
        const std::uint32_t colour = platform::paletteEntryColour(entry);
        EXPECT_EQ(platform::paletteEntryColour(platform::nearestPaletteEntry(colour)), colour)
            << entry;
    }
    // Grey 244 is 8 + 12 * 10 = 128, one step away in each channel, while the cube's closest
    // level, 0x87, is eight away.
    EXPECT_EQ(platform::nearestPaletteEntry(0x7F7F7F), 244);  // a grey, not the cube's 0x5F/0x87
    EXPECT_EQ(platform::nearestPaletteEntry(0xAA5500), 130);  // brown: 0xAF5F00
}

// ---------------------------------------------------------------------------------------------
// The backend on a pseudo-terminal

constexpr std::string_view enterAlternate = "\x1b[?1049h";
constexpr std::string_view leaveAlternate = "\x1b[?1049l";
// Limits each single wait in the parent. It is shorter than the 10 seconds the children wait for
// keys, and those are shorter than the alarm that ends a child after 20.
constexpr auto patience = std::chrono::seconds(5);

// A child process whose standard input and output are a new pseudo-terminal; it reports
// through a pipe. Every wait gives up after a few seconds, and the child is killed if it is
// still there at the end.
class PtyChild {
public:
    // `body` runs in the child with the writing end of the report pipe, and what it returns
    // becomes the exit status. Terminal and pipe are made before the fork so that both processes
    // have them.
    PtyChild(const std::function<int(int report)>& body, int columns = 80, int rows = 25) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty");
        ::tcgetattr(slave_, &original_);
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
        // Text still in the stdio buffers would be copied by the fork, and the child's own flush
        // would then write it a second time, into the terminal under test.
        std::fflush(nullptr);
        pid_ = ::fork();
        // The order matters: only a session leader can take a controlling terminal, so setsid
        // comes before TIOCSCTTY, and without a controlling terminal a typed Ctrl+C would raise no
        // signal. Standard error stays the parent's, so the child's complaints land in the test
        // log.
        if (pid_ == 0) {
            ::alarm(20);  // never outlive a broken test
            ::close(master_);
            ::close(pipeFds[0]);
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            ::dup2(slave_, STDIN_FILENO);
            ::dup2(slave_, STDOUT_FILENO);
            // Stays 1 if the body throws, so a failed child never looks like a good exit.
            int status = 1;
            try {
                status = body(pipeFds[1]);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child: %s\n", e.what());
            }
            // _exit writes out no stdio buffers, hence the flush. It is used because a plain exit
            // would run the handlers and static destructors the child inherited from the test
            // program.
            std::fflush(stdout);
            ::_exit(status);
        }
        ::close(pipeFds[1]);
        // The parent has closed its own writing end, so the pipe reports its end once the child is
        // gone.
        report_ = pipeFds[0];
    }
    ~PtyChild() {
        // After wait() has collected the child its process number may belong to another process,
        // so no signal is sent then. Otherwise the waitpid after the kill keeps a dead child from
        // lingering.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
        ::close(slave_);
        ::close(report_);
    }

    // Bytes written to the master side arrive as if typed at the keyboard. It returns void because
    // ASSERT_EQ needs to return from the function on failure.
    void type(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads the terminal until `text` appears after `from` in what the child wrote.
    bool waitForOutput(std::string_view text, std::size_t from = 0) {
        auto deadline = std::chrono::steady_clock::now() + patience;
        // Searches everything gathered so far and not just the newest piece, so a text split over
        // two reads is found. When `from` is npos, because an earlier search failed, nothing
        // matches and the wait ends in false.
        while (output_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pump(100, false);
        }
        return true;
    }

    // One line the child reported, or nothing.
    std::optional<std::string> readReport() {
        auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            auto end = reported_.find('\n');
            if (end != std::string::npos) {
                std::string line = reported_.substr(0, end);
                // Takes one line off and leaves the rest for the next call: "cooked" and "raw" may
                // come in one read and still count as two reports.
                reported_.erase(0, end + 1);
                return line;
            }
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            // Reads the terminal as well while waiting for a report. A child blocked on a full
            // terminal buffer would never get as far as reporting.
            pump(100, true);
        }
    }

    // Waits for the child to end; its wait status, or nothing if it would not.
    std::optional<int> wait() {
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // WNOHANG lets the loop go on emptying the terminal between checks, since a child
            // stuck writing its last output could not exit.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // What the child wrote just before it ended may still be on its way, so read on
                // until 50 ms bring nothing. The tests search the output after this call.
                while (pump(50, false)) {
                }
                return status;
            }
            pump(20, false);
        }
        return std::nullopt;
    }

    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }
    // Asks through the parent's own slave descriptor. The settings belong to the terminal and not
    // to a process, so this shows what the child has set, and still works after the child has
    // ended.
    termios settings() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }
    const termios& original() const { return original_; }

private:
    // Collects what is there within `timeoutMs`; false when nothing came.
    bool pump(int timeoutMs, bool includeReport) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
        // The report pipe comes second so that a count of 1 leaves it out. That matters once the
        // child has closed it: a closed pipe makes poll return at once, which would cut short a
        // wait for terminal output. A timeout and an error both count as nothing.
        if (::poll(fds, includeReport ? 2 : 1, timeoutMs) <= 0) return false;
        bool got = false;
        char buffer[4096];
        if (fds[0].revents & POLLIN) {
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) output_.append(buffer, static_cast<std::size_t>(n)), got = true;
        }
        // The hang-up is included to pick up lines left in a pipe the child has closed. At its end
        // read gives 0 and `got` stays false.
        if (includeReport && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = ::read(report_, buffer, sizeof buffer);
            if (n > 0) reported_.append(buffer, static_cast<std::size_t>(n)), got = true;
        }
        return got;
    }

    // The parent holds the slave side open for its whole life. settings() needs it after the
    // child's end, and it keeps the terminal from hanging up when the child closes its copies.
    int master_ = -1, slave_ = -1, report_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    termios original_{};
    std::string output_;
    std::string reported_;
};

// The newline is what readReport() splits on, so a line must not contain one. Writing straight to
// the descriptor leaves nothing in a buffer for a sudden end to lose.
void report(int fd, const std::string& line) {
    std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
}

// Collects keys in the order they arrive. The children use the growth of `keys` to see whether a
// wait brought something.
struct KeySink : EventSink {
    std::vector<BiosKey> keys;
    bool closed = false;
    void keyPressed(BiosKey key) override { keys.push_back(key); }
    void closeRequested() override { closed = true; }
    void screenshotRequested() override {}
};

// The screen the children show: a question on black and one coloured cell.
struct SampleScreen {
    std::array<std::uint16_t, 80 * 25> cells{};
    std::array<std::uint8_t, 768> dac = defaultDac();
    SampleScreen() {
        cells.fill(' ' | 0x0700);
        std::string_view question = "Sound Card?";
        for (std::size_t i = 0; i < question.size(); ++i) {
            // Row 1, column 2, in bright white on black. The test looks for the whole question in
            // the output, so its letters must share one attribute and go out in a single run.
            cells[80 + 2 + i] = static_cast<std::uint8_t>(question[i]) | 0x0F00;
        }
        // Attribute 0x1E is colour 14 on colour 1, sent in true colour as 255;255;85 on 0;0;170,
        // which is what the test searches for.
        cells[3 * 80 + 2] = 'Y' | 0x1E00;  // yellow on blue
    }
    // The pointers reach into this object, so it must outlive the TextScreen. The question takes
    // columns 2 to 12, and the cursor stands at 14 after one blank.
    TextScreen text() const {
        TextScreen t;
        t.cells = cells.data();
        t.dac = dac.data();
        t.cursorRow = 1;
        t.cursorColumn = 14;
        return t;
    }
};

void showSample(Backend& backend) {
    SampleScreen screen;
    // The sample screen is destroyed on return, so present() has to be done with the cells by
    // then. The empty Picture leaves the text as the only thing to show.
    backend.present(Picture{}, screen.text());
}

// Reads keys until `count` have come, reporting each as "ascii scan".
void reportKeys(Backend& backend, int fd, std::size_t count) {
    KeySink sink;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink.keys.size() < count && std::chrono::steady_clock::now() < deadline) {
        // One wait may bring several keys or none, so everything from the old size onwards is
        // reported.
        std::size_t before = sink.keys.size();
        backend.waitEvents(100, sink);
        for (std::size_t i = before; i < sink.keys.size(); ++i) {
            report(fd,
                   std::to_string(sink.keys[i].ascii) + " " + std::to_string(sink.keys[i].scan));
        }
    }
}

TEST(TerminalBackendTest, RefusesWhenNotATerminal) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        try {
            // The result travels in the exit status: 0 if the backend refused with a
            // runtime_error, 1 if it accepted /dev/null as a terminal.
            makeTerminalBackend({});
        } catch (const std::runtime_error&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TerminalBackendTest, ShowsTheScreenAndReadsKeys) {
    PtyChild child([](int fd) {
        // Set in the child alone, where it fixes the colour mode the expected sequence depends on,
        // whatever environment the tests run in.
        setenv("COLORTERM", "truecolor", 1);
        auto backend = makeTerminalBackend({});
        showSample(*backend);
        report(fd, "shown");
        reportKeys(*backend, fd, 4);
        return 0;
    });
    ASSERT_EQ(child.readReport(), "shown");
    ASSERT_TRUE(child.waitForOutput("Sound Card?"));
    std::size_t entered = child.output().find(enterAlternate);
    ASSERT_NE(entered, std::string::npos);
    EXPECT_LT(entered, child.output().find("Sound Card?"));
    EXPECT_TRUE(child.waitForOutput("38;2;255;255;85;48;2;0;0;170mY"));  // yellow on blue

    struct Press {
        std::string_view bytes;
        const char* key;
    };
    // The numbers are ascii and scan code in decimal, so Up, 0x48, reads as "0 72". Each answer is
    // awaited before the next press, so no bytes run together. Esc has nothing after it and is
    // reported only once the backend stops waiting for the rest of a sequence.
    const Press presses[] = {
        {"y", "121 21"}, {"\x1b[A", "0 72"}, {"\r", "13 28"}, {"\x1b", "27 1"}};
    for (const Press& press : presses) {
        child.type(press.bytes);
        EXPECT_EQ(child.readReport(), press.key);
    }

    auto status = child.wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(child.waitForOutput(leaveAlternate, entered));
}

// However the program ends, the terminal is left as it was found.
enum class WayOut { Return, Exit, Terminate, HangUp, CtrlC };

// Looks the name up by the enumerator's position, so both lists must stay in the same order.
std::string wayOutName(WayOut way) {
    constexpr const char* names[] = {"Return", "Exit", "Terminate", "HangUp", "CtrlC"};
    return names[static_cast<int>(way)];
}

class TerminalRestoreTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalRestoreTest, GivesTheTerminalBack) {
    WayOut way = GetParam();
    PtyChild child([way](int fd) {
        auto backend = makeTerminalBackend({});
        showSample(*backend);
        report(fd, "shown");
        KeySink sink;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Return and Exit leave this loop with the typed q, while the signals should end the child
        // inside it. If neither happens the child returns 0 after ten seconds, by which time the
        // parent has given up waiting.
        while (sink.keys.empty() && std::chrono::steady_clock::now() < deadline) {
            backend->waitEvents(100, sink);
        }
        // `backend` is still alive at this point and its destructor is skipped, so this case
        // passes only if the terminal is restored by some other route.
        if (way == WayOut::Exit) std::exit(0);  // no destructors run
        return 0;
    });
    ASSERT_EQ(child.readReport(), "shown");
    ASSERT_TRUE(child.waitForOutput("Sound Card?"));
    termios raw = child.settings();
    // Proves that the backend really changed the settings; without this the comparison at the end
    // would also pass for one that never touched them.
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);

    int expectedSignal = 0;
    switch (way) {
        case WayOut::Return:
        case WayOut::Exit:
            child.type("q");
            break;
        case WayOut::Terminate:
            ::kill(child.pid(), expectedSignal = SIGTERM);
            break;
        case WayOut::HangUp:
            ::kill(child.pid(), expectedSignal = SIGHUP);
            break;
        case WayOut::CtrlC:
            expectedSignal = SIGINT;
            // Goes in at the keyboard instead of through kill, so this covers the whole way from
            // the typed byte to SIGINT.
            child.type("\x03");
            break;
    }
    auto status = child.wait();
    ASSERT_TRUE(status.has_value());
    if (expectedSignal != 0) {
        // The child must die of the signal itself, as a shell would expect. Restoring the terminal
        // and then exiting with a status would not pass.
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == expectedSignal);
    } else {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    EXPECT_TRUE(child.waitForOutput(leaveAlternate, child.output().find(enterAlternate)));
    // Read after the child has gone, so these are the settings the next program would find.
    termios now = child.settings();
    EXPECT_EQ(now.c_lflag, child.original().c_lflag);
    EXPECT_EQ(now.c_iflag, child.original().c_iflag);
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalRestoreTest,
                         ::testing::Values(WayOut::Return, WayOut::Exit, WayOut::Terminate,
                                           WayOut::HangUp, WayOut::CtrlC),
                         [](const auto& info) { return wayOutName(info.param); });

// What goes to standard error while the screen is ours shows once the terminal is given back.
TEST(TerminalBackendTest, KeepsErrorMessagesForAfterwards) {
    PtyChild child([](int fd) {
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        // Standard error was pointed at the terminal just before, so the backend starts with its
        // messages headed for the very screen it draws on.
        auto backend = makeTerminalBackend({});
        showSample(*backend);
        std::fputs("something went wrong\n", stderr);
        return 0;
    });
    ASSERT_TRUE(child.wait().has_value());
    ASSERT_TRUE(child.waitForOutput("something went wrong"));
    std::size_t left = child.output().find(leaveAlternate);
    ASSERT_NE(left, std::string::npos);
    // Compares places in one stream: the message was written while the backend still held the
    // screen, yet it may appear only after the switch back.
    EXPECT_GT(child.output().find("something went wrong"), left);
}

// Around a child program the terminal is in its normal state, and afterwards everything is
// drawn again.
TEST(TerminalBackendTest, SuspendsForAChildProgram) {
    PtyChild child([](int fd) {
        auto backend = makeTerminalBackend({});
        showSample(*backend);
        backend->suspend();
        termios t{};
        ::tcgetattr(STDIN_FILENO, &t);
        // Asks the terminal from within the child, between suspend and resume, where a program
        // started there would find it. "cooked" needs both line editing and echo.
        report(fd, (t.c_lflag & ICANON) && (t.c_lflag & ECHO) ? "cooked" : "raw");
        backend->resume();
        ::tcgetattr(STDIN_FILENO, &t);
        report(fd, (t.c_lflag & ICANON) ? "cooked" : "raw");
        showSample(*backend);
        report(fd, "shown again");
        return 0;
    });
    EXPECT_EQ(child.readReport(), "cooked");
    EXPECT_EQ(child.readReport(), "raw");
    EXPECT_EQ(child.readReport(), "shown again");
    ASSERT_TRUE(child.wait().has_value());
    const std::string& out = child.output();
    std::size_t first = out.find("Sound Card?");
    ASSERT_NE(first, std::string::npos);
    // Each search starts where the one before ended, which proves the order: text, leave, enter,
    // text. The second drawing has the same content, so it appears only if resume made the backend
    // forget what it had shown.
    std::size_t left = out.find(leaveAlternate, first);
    ASSERT_NE(left, std::string::npos);
    std::size_t back = out.find(enterAlternate, left);
    ASSERT_NE(back, std::string::npos);
    EXPECT_NE(out.find("Sound Card?", back), std::string::npos);
}

// A folder pasted at a LINE INPUT arrives in one read, far more than the BIOS buffer's 15
// keys: all of it reaches the program, the Enter after it too.
TEST(TerminalBackendTest, APastedLineReachesTheProgramWhole) {
    // 52 characters, so with the Enter 53 keys arrive at once where the BIOS buffer takes 15.
    const std::string folder = "/home/someone/games/a folder with a long name/tavro/";
    PtyChild child([](int fd) {
        PcOptions options;
        options.program = "setup";
        options.video = VideoKind::Terminal;
        options.clock = ClockKind::Real;
        options.audio.kind = AudioKind::None;
        Pc pc(options);
        // Sent only when the Pc is complete, so the parent does not type before the terminal has
        // been set up.
        report(fd, "ready");
        report(fd, pc.console().lineInput());
        return 0;
    });
    ASSERT_EQ(child.readReport(), "ready");
    // The folder and its Enter go out in one write, as a paste does. The carriage return ends the
    // line and is not part of what lineInput() gives back.
    child.type(folder + "\r");
    EXPECT_EQ(child.readReport(), folder);
    const auto status = child.wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace platform
