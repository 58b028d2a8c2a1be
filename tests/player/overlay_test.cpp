// The 6x6 font, the colour choice, the header bar's re-colouring and the information box layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "player/overlay.h"
#include "player_support.h"

using namespace player_test;

namespace {

// Reads `count` characters from a picture of palette indices by the font's shapes.
std::string readIndexed(const std::vector<std::uint8_t>& picture, int pitch, int x, int y,
                        int count, std::uint8_t text) {
    // Each 6x6 cell is compared with the shapes of codes 32 to 127 in turn, and the first full
    // match is taken. Nothing checks the bounds, so the caller keeps all `count` cells inside the
    // picture.
    std::string out;
    for (int i = 0; i < count; ++i) {
        // Code 1 is outside the range searched, so it marks a cell that no glyph matches and makes
        // the comparison with the expected text fail.
        char found = '\x01';
        for (int code = 32; code < 128 && found == '\x01'; ++code) {
            bool same = true;
            for (int gy = 0; gy < 6 && same; ++gy)
                for (int gx = 0; gx < 6 && same; ++gx)
                    same = (picture[(y + gy) * pitch + x + i * 6 + gx] == text) ==
                           player::Font6::ink(static_cast<std::uint8_t>(code), gx, gy);
            if (same) found = static_cast<char>(code);
        }
        out += found;
    }
    return out;
}

// The glyphs lie side by side in one strip of 96 * 6 = 576 bytes a row. Code 65 thus starts at
// column (65 - 32) * 6 = 198 of each row. The blank sixth column keeps neighbours apart when text
// is drawn in steps of six pixels.
TEST(Font6, NinetySixGlyphsInSixRowsWithABlankRightColumn) {
    const player::Font6 font;
    EXPECT_EQ(font.bytes().size(), 6u * 576u);
    std::set<std::vector<bool>> shapes;
    for (int code = 32; code < 128; ++code) {
        std::vector<bool> shape;
        for (int y = 0; y < 6; ++y) {
            EXPECT_FALSE(player::Font6::ink(static_cast<std::uint8_t>(code), 5, y)) << code;
            for (int x = 0; x < 6; ++x) {
                shape.push_back(player::Font6::ink(static_cast<std::uint8_t>(code), x, y));
                EXPECT_EQ(font.bytes()[y * 576 + (code - 32) * 6 + x], shape.back() ? 1 : 0);
            }
        }
        // A set refuses a shape it already holds. readIndexed depends on this: with two equal
        // glyphs it would report the lower code for both.
        EXPECT_TRUE(shapes.insert(shape).second) << "code " << code << " looks like another";
    }
    // Code 127 is a µ: a u with a stem below the line.
    EXPECT_TRUE(player::Font6::ink(127, 0, 5));
}

TEST(Font6, NumbersAreRightAlignedWithBlanksForLeadingZeros) {
    EXPECT_EQ(player::Font6::numberField(7, 5), "    7");
    EXPECT_EQ(player::Font6::numberField(0, 5), "    0");
    EXPECT_EQ(player::Font6::numberField(10500, 5), "10500");
    EXPECT_EQ(player::Font6::numberField(4294967295u, 10), "4294967295");
    EXPECT_EQ(player::Font6::numberField(123456, 5), "23456");  // only the field's digits
}

TEST(Colours, DarkestAndBrightestFirstOfEquals) {
    auto levels = basePalette();
    EXPECT_EQ(player::chooseColours(levels), (player::Colours{0, 15}));
    levels[7 * 3] = levels[7 * 3 + 1] = levels[7 * 3 + 2] = 63;  // a second white after 15
    levels[3 * 3] = levels[3 * 3 + 1] = levels[3 * 3 + 2] = 63;  // and one before it
    // Among equally bright entries the lowest index is taken, whatever order they were written in.
    EXPECT_EQ(player::chooseColours(levels).text, 3);
    // Green weighs most: pure green is brighter than pure red and blue together.
    std::array<std::uint8_t, 768> rgb{};
    // A plain sum would pick entry 10, with 40 + 1 + 40 = 81 against 1 + 40 + 1 = 42 for entry 20,
    // so the test fails if the weights are lost.
    rgb.fill(1);
    rgb[10 * 3] = 40;
    rgb[10 * 3 + 2] = 40;
    rgb[20 * 3 + 1] = 40;
    EXPECT_EQ(player::chooseColours(rgb).text, 20);
    // An all-black table still gives two indices.
    const player::Colours black = player::chooseColours({});
    // Every entry ties here, so taking the first of equals for both colours would give 0 twice and
    // text that can't be seen on its background.
    EXPECT_EQ(black.background, 0);
    EXPECT_NE(black.text, black.background);
}

// The DAC moves on to the next entry by itself after three levels, so setting the index once is
// enough for all 768 writes.
void loadPalette(platform::Pc& pc, const std::array<std::uint8_t, 768>& levels) {
    pc.dac().setWriteIndex(0);
    for (std::uint8_t level : levels) pc.dac().writeData(level);
}

TEST(Bar, RecolouringFollowsSwappedEntries) {
    platform::Pc pc(playerOptions());
    pc.video().setMode(0x13);
    // The fill comes before setUpBar, which saves the rows under the bar; the value 40 is neither
    // of the bar's colours, so restored rows can't be mistaken for bar pixels.
    std::fill_n(pc.video().vram(), 64000, 40);
    loadPalette(pc, basePalette());
    player::Overlay overlay(pc, player::BarPlace::Bottom, true);
    overlay.setUpBar();
    overlay.drawNumbers(100, 7);
    const std::uint8_t* bar = pc.video().vram() + 194 * 320;
    // A copy is needed because `bar` points into video memory, which the re-colouring changes. Six
    // rows of 320 pixels make 1920 bytes.
    const std::vector<std::uint8_t> before(bar, bar + 1920);
    EXPECT_EQ(readIndexed(before, 320, 0, 0, 23, 15), "Frame delay (\x7Fs):   100");
    // Fourteen characters of six pixels from x = 236 end exactly at the right edge, 236 + 84 =
    // 320.
    EXPECT_EQ(readIndexed(before, 320, 236, 0, 14, 15), "Frame #:     7");
    EXPECT_EQ(pc.video().vram()[193 * 320], 40) << "the bar covers rows 194 to 199 only";

    auto swapped = basePalette();
    // Entry 15 starts at level 15 * 3 = 45, so this exchanges black and white while the pixels
    // already drawn keep their old indices until recolour.
    for (int c = 0; c < 3; ++c) std::swap(swapped[c], swapped[45 + c]);
    loadPalette(pc, swapped);
    overlay.recolour();
    EXPECT_EQ(overlay.colours(), (player::Colours{15, 0}));
    overlay.drawNumbers(100, 7);
    // Drawing the same numbers again must change no shapes, so each pixel is simply the other
    // index of the pair. This also shows that the font took the new colours along with the bar.
    for (int i = 0; i < 1920; ++i) ASSERT_EQ(bar[i], before[i] == 15 ? 0 : 15) << i;

    // Hiding puts back what was under the bar when it was set up.
    overlay.toggleBar(100, 7);
    EXPECT_FALSE(overlay.barShown());
    EXPECT_TRUE(std::all_of(bar, bar + 1920, [](std::uint8_t b) { return b == 40; }));
}

TEST(Bar, AtTheTop) {
    platform::Pc pc(playerOptions());
    pc.video().setMode(0x13);
    loadPalette(pc, basePalette());
    player::Overlay overlay(pc, player::BarPlace::Top, true);
    overlay.setUpBar();
    const std::vector<std::uint8_t> top(pc.video().vram(), pc.video().vram() + 1920);
    // No numbers have been drawn yet, so the field still holds the zeros that setUpBar leaves;
    // drawNumbers would put blanks in place of the leading ones.
    EXPECT_EQ(readIndexed(top, 320, 236, 0, 14, 15), "Frame #: 00000");
}

TEST(Box, FrameTitleAndFields) {
    player::FileInfo info;
    // The folder is part of the name given, but the box is expected to show only what follows the
    // backslash.
    info.name = "FILMS\\ABCDEFGH.FLC";
    info.flc = true;
    info.size = 1234567;
    info.frames = 42;
    info.width = 320;
    info.height = 200;
    info.depth = 8;
    info.delay = 71;
    const player::Colours colours{3, 9};
    player::Font6 font;  // re-coloured as the overlay keeps it
    // A new font holds 0 and 1, and composeInfoBox needs the glyph bytes as palette indices
    // already. Without this step the text would not be drawn in index 9, which the reads below
    // look for.
    for (std::uint8_t& b : font.bytes()) b = b ? colours.text : colours.background;
    const auto box = player::composeInfoBox(info, font, colours);
    ASSERT_EQ(box.size(), 207u * 73u);
    // The box has its own pitch of 207, not the screen's 320.
    auto at = [&](int x, int y) { return box[y * 207 + x]; };
    EXPECT_EQ(at(0, 0), 3);  // edge
    EXPECT_EQ(at(1, 1), 9);  // frame, two pixels
    EXPECT_EQ(at(2, 2), 9);
    EXPECT_EQ(at(3, 3), 3);
    // The far corner mirrors the near one: the edge at 206, 72 and the frame just inside it at
    // 205, 71.
    EXPECT_EQ(at(205, 71), 9);
    EXPECT_EQ(at(206, 72), 3);
    struct Line {
        int x, y;
        std::string text;
    };
    // Values are right-aligned to end before x = 203, so each starts at 203 less six per
    // character: ten digits at 143, five at 173, "flc" at 185. The field lines are seven rows
    // apart, which leaves one blank row between them.
    for (const Line& line :
         {Line{41, 5, ">> FILEINFORMATION <<"}, Line{5, 14, "Name:"}, Line{131, 14, "ABCDEFGH.FLC"},
          Line{5, 21, "Type:"}, Line{185, 21, "flc"}, Line{5, 28, "Size:"},
          Line{143, 28, "   1234567"}, Line{5, 35, "Number of frames:"}, Line{173, 35, "   42"},
          Line{5, 42, "Original delay (\x7Fs):"}, Line{173, 42, "   71"},
          Line{5, 49, "Screen width:"}, Line{173, 49, "  320"}, Line{5, 56, "Screen heigth:"},
          Line{173, 56, "  200"}, Line{5, 63, "Bits pr. pixel:"}, Line{173, 63, "    8"}}) {
        EXPECT_EQ(readIndexed(box, 207, line.x, line.y, static_cast<int>(line.text.size()), 9),
                  line.text)
            << line.y;
    }
    // The name's last pixel column is x = 202; 203 is the blank column of its last glyph.
    bool inkAt202 = false;
    for (int y = 14; y < 20; ++y) inkAt202 |= at(202, y) == 9 || at(201, y) == 9;
    EXPECT_TRUE(inkAt202);
    for (int y = 14; y < 20; ++y) EXPECT_EQ(at(203, y), 3);
}

}  // namespace
