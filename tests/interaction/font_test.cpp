/*
 * Checks how text is drawn from glyph files: the file chosen for a character, the pen positions,
 * rounding, clipping, centring and the errors of missing or damaged files. A rig supplies a booted
 * machine and a font whose glyphs are solid blocks coloured with their own character code, so the
 * tests identify a character by reading pixels. The fixture boots the rig and clears the screen
 * before each test; the parameterised classes build on it where they need to draw.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/graphics/blit.h"
#include "game/interaction/font.h"
#include "tests/interaction/interaction_rig.h"
#include "tests/support/case_name.h"

namespace {

using interaction_test::glyphHeight;
using interaction_test::glyphWidth;
using interaction_test::imageFile;
using interaction_test::solidBlock;
using testing_pc::errorOf;

// No glyph of the test font has this colour: the lowest character code in it is 33, the
// exclamation mark.
constexpr std::uint8_t background = 7;

class Font : public testing::Test {
protected:
    void SetUp() override {
        // Booting comes first, because the rig has no machine and so no screen before it.
        rig.boot();
        game::BLASTCLS(rig.screen(), background);
    }
    // Whether the glyph of `c` (its upper-case code) covers the screen at (x, y), x and y
    // being the glyph's own top-left corner.
    bool glyphAt(char c, int x, int y) {
        // Looks at two opposite ends of the block. The second pixel is one to the left of the
        // bottom-right corner, which is transparent.
        return rig.pixel(x, y) == static_cast<std::uint8_t>(c) &&
               rig.pixel(x + glyphWidth - 2, y + glyphHeight - 1) == static_cast<std::uint8_t>(c);
    }
    int changedPixels() {
        int n = 0;
        for (const std::uint8_t p : rig.screen()) n += p != background;
        return n;
    }
    interaction_test::Rig rig;
};

struct GlyphName {
    char character;
    const char* file;
};

// GoogleTest prints a failing parameter with this; the code is shown as a number because some of
// the characters are not printable.
std::ostream& operator<<(std::ostream& out, const GlyphName& g) {
    return out << "character " << int(g.character) << " -> \"" << g.file << "\"";
}

class GlyphNames : public testing::TestWithParam<GlyphName> {};

TEST_P(GlyphNames, FollowTheTable) {
    EXPECT_EQ(game::glyphFile(GetParam().character), GetParam().file);
}

// Lower case shares the upper-case file, and a character without a glyph gives an empty name.
INSTANTIATE_TEST_SUITE_P(Font, GlyphNames,
                         testing::Values(GlyphName{'A', "A.fnt"}, GlyphName{'a', "A.fnt"},
                                         GlyphName{'z', "Z.fnt"}, GlyphName{'0', "0.fnt"},
                                         GlyphName{'7', "7.fnt"}, GlyphName{'.', "period.fnt"},
                                         GlyphName{',', "comma.fnt"}, GlyphName{'\'', "apos.fnt"},
                                         GlyphName{'!', "exc.fnt"}, GlyphName{'?', "ques.fnt"},
                                         GlyphName{' ', ""}, GlyphName{':', ""}, GlyphName{'-', ""},
                                         GlyphName{'(', ""}, GlyphName{'\x10', ""}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // character's code stands in for it. The cast keeps codes above 127
                             // from turning negative where char is signed.
                             return "character_" + std::to_string(static_cast<unsigned char>(
                                                       info.param.character));
                         });

TEST_F(Font, DrawsUpperCaseGlyphsEightPixelsApartAndNothingWithoutAGlyph) {
    game::FONT(rig.state(), "a :b.", 10, 20);
    EXPECT_TRUE(glyphAt('A', 10, 20));
    EXPECT_TRUE(glyphAt('B', 34, 20));  // the space and the colon took 8 pixels each
    EXPECT_TRUE(glyphAt('.', 42, 20));
    // Pixel 0 of a glyph is transparent: its bottom-right corner shows what was there.
    EXPECT_EQ(rig.pixel(10 + glyphWidth - 1, 20 + glyphHeight - 1), background);
    // Each of the three glyphs covers 6 * 7 - 1 = 41 pixels, 123 in all; more would mean that the
    // space or the colon drew something.
    EXPECT_EQ(changedPixels(), 3 * (glyphWidth * glyphHeight - 1));
}

TEST_F(Font, LeavesTheFontFolderCurrentEvenForAnEmptyText) {
    // Moves away from the font folder first, so that finding it current afterwards must be the
    // work of the call.
    rig.pc().dos().chdir(rig.treePath());
    game::FONT(rig.state(), "", 0, 0);
    EXPECT_EQ(rig.pc().dos().currentFolder(), rig.treePath("font"));
    EXPECT_EQ(changedPixels(), 0);
}

struct Placement {
    float x, y;
    int drawnX, drawnY;
};

std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << "(" << p.x << ", " << p.y << ") -> (" << p.drawnX << ", " << p.drawnY << ")";
}

// A position exactly between two pixels goes to the even one: 72.5 becomes 72 but 73.5 becomes 74,
// and 30.5 becomes 30 but 31.5 becomes 32. Other fractions go to the nearest pixel.
class FontRounding : public Font, public testing::WithParamInterface<Placement> {};

TEST_P(FontRounding, RoundsHalvesToEven) {
    game::FONT(rig.state(), "A", GetParam().x, GetParam().y);
    EXPECT_TRUE(glyphAt('A', GetParam().drawnX, GetParam().drawnY));
    // glyphAt looks only inside the glyph; these two checks add that nothing was drawn to its left
    // or above it.
    EXPECT_EQ(rig.pixel(GetParam().drawnX - 1, GetParam().drawnY), background);
    EXPECT_EQ(rig.pixel(GetParam().drawnX, GetParam().drawnY - 1), background);
}

INSTANTIATE_TEST_SUITE_P(Font, FontRounding,
                         testing::Values(Placement{72.5f, 30, 72, 30}, Placement{73.5f, 30, 74, 30},
                                         Placement{72.4f, 30.5f, 72, 30},
                                         Placement{72.6f, 31.5f, 73, 32}),
                         [](const auto& info) {
                             return "at_" + case_name::decimal(info.param.x) + "_" +
                                    case_name::decimal(info.param.y);
                         });

TEST_F(Font, ClipsGlyphsAtTheScreenEdges) {
    // A spans columns -4 to 1 and B columns 4 to 9. Rows 195 to 199 are on the screen, so the
    // transparent corners in row 201 are cut off and need no subtracting below.
    game::FONT(rig.state(), "AB", -4, 195);
    EXPECT_EQ(rig.pixel(0, 195), 'A');
    EXPECT_EQ(rig.pixel(1, 199), 'A');
    EXPECT_EQ(rig.pixel(2, 195), background);
    EXPECT_EQ(rig.pixel(4, 199), 'B');
    EXPECT_EQ(changedPixels(), (2 + glyphWidth) * 5);  // five rows of each, A cut to 2 columns
}

// The expected start is 160 - 4 * length: 25 characters begin at 60, 40 fill the line from 0, and
// 41 begin at -4.
struct Centring {
    int length;
    int firstX;
};

std::ostream& operator<<(std::ostream& out, const Centring& c) {
    return out << c.length << " characters from x " << c.firstX;
}

class Center : public Font, public testing::WithParamInterface<Centring> {};

TEST_P(Center, PutsTheFirstGlyphFourPixelsPerCharacterLeftOfTheMiddle) {
    const int n = GetParam().length;
    game::CENTER(rig.state(), std::string(static_cast<std::size_t>(n), 'A'), 50);
    const int first = GetParam().firstX;
    if (first >= 0) {
        EXPECT_TRUE(glyphAt('A', first, 50));
        // At x 0 there is no pixel to the left to read.
        if (first > 0) {
            EXPECT_EQ(rig.pixel(first - 1, 50), background);
        }
    } else {
        // The first glyph is cut on the left, so glyphAt cannot be used on it. From -4 it shows in
        // columns 0 and 1, the gap begins at column 2, and the second glyph stands whole at 4.
        EXPECT_EQ(rig.pixel(0, 50), 'A');
        EXPECT_EQ(rig.pixel(first + glyphWidth, 50), background);  // the cut first glyph's end
        EXPECT_TRUE(glyphAt('A', first + 8, 50));
    }
    const int last = first + 8 * (n - 1);
    // The last glyph is checked only if it is whole. With 40 characters it starts at 312 and ends
    // in time; with 41 it starts at 316 and would reach past column 319.
    if (last + glyphWidth <= 320) {
        EXPECT_TRUE(glyphAt('A', last, 50));
    }
}

INSTANTIATE_TEST_SUITE_P(Font, Center,
                         testing::Values(Centring{4, 144}, Centring{11, 116}, Centring{25, 60},
                                         Centring{40, 0}, Centring{41, -4}),
                         [](const auto& info) {
                             return std::to_string(info.param.length) + "_characters";
                         });

TEST_F(Font, CentresTheLoadingMessage) {
    // 25 characters start at 160 - 100 = 60. The first full stop is character 4, at 60 + 32 = 92,
    // and the L is character 7, at 60 + 56 = 116.
    game::CENTER(rig.state(), "Ding.  Loading completed.", 100);
    EXPECT_TRUE(glyphAt('D', 60, 100));
    EXPECT_TRUE(glyphAt('.', 92, 100));
    EXPECT_EQ(rig.pixel(100, 100), background);  // the two spaces
    EXPECT_TRUE(glyphAt('L', 116, 100));
    EXPECT_TRUE(glyphAt('.', 252, 100));
}

TEST_F(Font, MissingGlyphIsFileNotFoundWhenItsCharacterIsFirstDrawn) {
    rig.removeTree("font/Q.fnt");
    game::FONT(rig.state(), "ABC", 0, 0);  // other glyphs read and kept
    EXPECT_EQ(errorOf([&] { game::FONT(rig.state(), "Q", 0, 0); }), 53);
    // The failure has to repeat on a second attempt, and also when a glyph that exists comes
    // before the missing one.
    EXPECT_EQ(errorOf([&] { game::FONT(rig.state(), "aq", 0, 0); }), 53);
}

// The content is a std::string because the files hold 0 bytes.
struct DamagedGlyph {
    const char* name;
    std::string content;
    int error;
};

// Leaves the content out, as it is binary.
std::ostream& operator<<(std::ostream& out, const DamagedGlyph& g) {
    return out << g.name << " -> error " << g.error;
}

class DamagedGlyphs : public Font, public testing::WithParamInterface<DamagedGlyph> {};

TEST_P(DamagedGlyphs, EndWithTheirErrorNumber) {
    // Replaces the good file that the rig wrote, before W is drawn for the first time.
    rig.writeTree("font/W.fnt", GetParam().content);
    EXPECT_EQ(errorOf([&] { game::FONT(rig.state(), "W", 0, 0); }), GetParam().error);
}

// Works on its own copy of the file, which must not be empty since the first byte is overwritten.
std::string withMark(std::string file, char mark) {
    file[0] = mark;
    return file;
}

// A glyph's data may be 164 bytes long, and 165 is refused. The short_data file promises 4 + 64 =
// 68 bytes but has 20 - 7 = 13 after its header. An empty file counts as one with a wrong mark
// (54), while a file that ends after a good mark is a short one (62).
INSTANTIATE_TEST_SUITE_P(
    Font, DamagedGlyphs,
    testing::Values(DamagedGlyph{"fits", imageFile(std::vector<std::uint8_t>(164, 0)), 0},
                    DamagedGlyph{"too_large", imageFile(std::vector<std::uint8_t>(165, 0)), 5},
                    DamagedGlyph{"bad_mark", withMark(imageFile(solidBlock(2, 2, 9)), '\xFC'), 54},
                    DamagedGlyph{"short_data", imageFile(solidBlock(8, 8, 9)).substr(0, 20), 62},
                    DamagedGlyph{"short_header", std::string("\xFD\x00\x00", 3), 62},
                    DamagedGlyph{"empty", std::string(), 54}),
    [](const testing::TestParamInfo<DamagedGlyph>& info) { return info.param.name; });

}  // namespace
