/*
 * Checks the code page 437 conversions and the 8 x 8 font bitmaps. The conversion tests go from
 * character codes to Unicode and UTF-8 and back. The font tests read the glyph table through small
 * helpers that give a whole glyph, one pixel, one column or a pixel count, and compare these with
 * exact shapes or with rules that text and box drawing depend on.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <string>

#include "image/font8x8.h"

using namespace image;

namespace {

using Rows = std::array<std::uint8_t, 8>;

// A glyph is eight consecutive bytes, top row first, so character 0xB3 starts at byte 179 * 8 =
// 1432. `ch` must be 0 to 255.
Rows glyph(int ch) {
    Rows rows{};
    for (int r = 0; r < 8; ++r) rows[r] = image::font8x8()[ch * 8 + r];
    return rows;
}

// The highest bit is the leftmost pixel: a row of 0xF0 lights columns 0 to 3.
bool lit(int ch, int row, int col) {
    return (image::font8x8()[ch * 8 + row] & (0x80 >> col)) != 0;
}

int pixelCount(int ch) {
    int count = 0;
    for (std::uint8_t row : glyph(ch)) count += std::popcount(row);
    return count;
}

}  // namespace

// Codes below 0x20 map to the pictures they show on the screen, not to control characters; 0x0D
// gives a musical note.
TEST(Cp437, MapsCharactersToWhatTheyShow) {
    struct Case {
        int ch;
        char32_t unicode;
    };
    const Case cases[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x18, U'\u2191'},
        {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},
        {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'},
        {0xC0, U'\u2514'}, {0xC4, U'\u2500'}, {0xCE, U'\u256C'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image::cp437ToUnicode(static_cast<std::uint8_t>(c.ch)), c.unicode) << c.ch;
}

// The length is passed explicitly because the text holds a 0 byte, where a plain C string would
// end.
TEST(Cp437, TextBecomesUtf8) {
    // One-, two- and three-byte sequences, and the 0 byte showing as a space.
    const std::string text("\x01 A\0\xB3\xE6\xC4\x18", 8);
    // U+263A, " A ", U+2502, U+00B5, U+2500, U+2191
    EXPECT_EQ(image::cp437ToUtf8(text),
              "\xE2\x98\xBA A \xE2\x94\x82\xC2\xB5\xE2\x94\x80\xE2\x86\x91");
    EXPECT_EQ(image::cp437ToUtf8(""), "");
}

TEST(Cp437, UnicodeToCp437InvertsTheTable) {
    // Code 0 is left out because it shows as a space, like 0x20, and a space can lead back to only
    // one of them.
    for (int ch = 1; ch < 256; ++ch) {
        const auto back =
            image::unicodeToCp437(image::cp437ToUnicode(static_cast<std::uint8_t>(ch)));
        // Stops the test here, since reading an empty result on the next line would be undefined.
        ASSERT_TRUE(back.has_value()) << ch;
        EXPECT_EQ(*back, ch);
    }
}

// A newline is taken as its own code 0x0A, although the table shows a picture for that code. Both
// the Greek mu and the micro sign give 0xE6. Characters that the code page lacks, such as the euro
// sign, give no value instead of a substitute.
TEST(Cp437, UnicodeToCp437TakesAsciiAndLookAlikes) {
    struct Case {
        char32_t unicode;
        std::optional<std::uint8_t> ch;
    };
    const Case cases[] = {
        {U'A', 0x41},
        {U'~', 0x7E},
        {U'\n', 0x0A},
        {U'\u03BC', 0xE6},
        {U'\u00B5', 0xE6},
        {U'\u2500', 0xC4},
        {U'\u2551', 0xBA},
        {U'\u20AC', std::nullopt},
        {U'\u00C0', std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(image::unicodeToCp437(c.unicode), c.ch) << int(c.unicode);
}

TEST(Font8x8, BlankCharactersAreEmpty) {
    for (int ch : {0x00, 0x20, 0xFF}) EXPECT_EQ(pixelCount(ch), 0) << ch;
}

// The range leaves out the space and 0x7F. An insert into the set fails if an earlier character
// has the same eight rows.
TEST(Font8x8, PrintableAsciiIsDrawnAndDistinct) {
    std::set<Rows> seen;
    for (int ch = 0x21; ch < 0x7F; ++ch) {
        EXPECT_GT(pixelCount(ch), 0) << char(ch);
        EXPECT_TRUE(seen.insert(glyph(ch)).second) << char(ch) << " looks like another character";
    }
}

TEST(Font8x8, TextKeepsItsGapAndBaseline) {
    // The right column stays dark so that text set edge to edge stays readable; only the
    // descenders reach the bottom row.
    const std::string descenders = "gjpqy,;_";
    for (int ch = 0x21; ch < 0x7F; ++ch) {
        if (ch != '_') {
            for (int r = 0; r < 8; ++r) EXPECT_FALSE(lit(ch, r, 7)) << char(ch) << " row " << r;
        }
        // The comparison works both ways: a listed character must touch the bottom row and an
        // unlisted one must not. The underscore is excused from the dark column only, not from
        // this check.
        const bool descends = glyph(ch)[7] != 0;
        EXPECT_EQ(descends, descenders.find(char(ch)) != std::string::npos) << char(ch);
    }
}

TEST(Font8x8, BlocksAndShades) {
    struct Case {
        int ch;
        Rows rows;
    };
    const Case blocks[] = {
        {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDC, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
        {0xDE, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
        {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : blocks) EXPECT_EQ(glyph(c.ch), c.rows) << c.ch;
    // Of 64 pixels the three shades light a quarter, a half and three quarters. Just the number is
    // fixed here, not the pattern.
    EXPECT_EQ(pixelCount(0xB0), 16);
    EXPECT_EQ(pixelCount(0xB1), 32);
    EXPECT_EQ(pixelCount(0xB2), 48);
}

namespace {

enum Line { None, Single, Double };

// Lit pixels along one cell edge where a line of the given kind crosses it: single lines are
// columns 3-4 (or row 3), double lines columns 1-2 and 5-6 (or rows 2 and 4).
std::uint8_t edgeMask(Line line, bool vertical) {
    if (line == None) return 0;
    if (vertical) return line == Single ? 0x18 : 0x66;
    return line == Single ? 0x10 : 0x28;
}

// Turns a column into a byte with row 0 in the highest bit, so that it can be compared with a mask
// in the same way as a row.
std::uint8_t column(int ch, int col) {
    std::uint8_t bits = 0;
    for (int r = 0; r < 8; ++r)
        if (lit(ch, r, col)) bits |= static_cast<std::uint8_t>(0x80 >> r);
    return bits;
}

}  // namespace

// Every box character from 0xB3 to 0xDA is listed with the lines that leave it on each side.
// Facing edges are held to the same mask, so two neighbours with the same kind of line meet
// without a step.
TEST(Font8x8, LineCharactersJoinAtTheCellEdges) {
    struct Case {
        int ch;
        Line up, down, left, right;
    };
    const Case cases[] = {
        {0xB3, Single, Single, None, None},     {0xB4, Single, Single, Single, None},
        {0xB5, Single, Single, Double, None},   {0xB6, Double, Double, Single, None},
        {0xB7, None, Double, Single, None},     {0xB8, None, Single, Double, None},
        {0xB9, Double, Double, Double, None},   {0xBA, Double, Double, None, None},
        {0xBB, None, Double, Double, None},     {0xBC, Double, None, Double, None},
        {0xBD, Double, None, Single, None},     {0xBE, Single, None, Double, None},
        {0xBF, None, Single, Single, None},     {0xC0, Single, None, None, Single},
        {0xC1, Single, None, Single, Single},   {0xC2, None, Single, Single, Single},
        {0xC3, Single, Single, None, Single},   {0xC4, None, None, Single, Single},
        {0xC5, Single, Single, Single, Single}, {0xC6, Single, Single, None, Double},
        {0xC7, Double, Double, None, Single},   {0xC8, Double, None, None, Double},
        {0xC9, None, Double, None, Double},     {0xCA, Double, None, Double, Double},
        {0xCB, None, Double, Double, Double},   {0xCC, Double, Double, None, Double},
        {0xCD, None, None, Double, Double},     {0xCE, Double, Double, Double, Double},
        {0xCF, Single, None, Double, Double},   {0xD0, Double, None, Single, Single},
        {0xD1, None, Single, Double, Double},   {0xD2, None, Double, Single, Single},
        {0xD3, Double, None, None, Single},     {0xD4, Single, None, None, Double},
        {0xD5, None, Single, None, Double},     {0xD6, None, Double, None, Single},
        {0xD7, Double, Double, Single, Single}, {0xD8, Single, Single, Double, Double},
        {0xD9, Single, None, Single, None},     {0xDA, None, Single, None, Single},
    };
    // The masks must match exactly: an edge without a line has to be dark, and a stray pixel fails
    // too. For 0xC0 the top row is 0x18, the right column 0x10, and the other two edges are 0.
    for (const Case& c : cases) {
        EXPECT_EQ(glyph(c.ch)[0], edgeMask(c.up, true)) << c.ch << " top";
        EXPECT_EQ(glyph(c.ch)[7], edgeMask(c.down, true)) << c.ch << " bottom";
        EXPECT_EQ(column(c.ch, 0), edgeMask(c.left, false)) << c.ch << " left";
        EXPECT_EQ(column(c.ch, 7), edgeMask(c.right, false)) << c.ch << " right";
    }
}
