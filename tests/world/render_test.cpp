// DRAWMAP and SCROLL: what lands where in BUFFER1 and BUFFER2.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/world/render.h"
#include "platform/dos/errors.h"
#include "world_fixture.h"

namespace {

using testing_pc::errorOf;
using world_test::npc1bColour;
using world_test::npcColour;
using world_test::QuitCalled;
using world_test::tileColour;
using world_test::World;
using world_test::WorldTest;

// The map is 30 x 30 squares of tile 0 and the facing is "d", so a plain DRAWMAP covers 16 columns
// and 11 rows. A test that needs another facing sets FACE itself.
class Drawmap : public WorldTest {
protected:
    void SetUp() override {
        world.setMap(30, 30, 0);
        state.FACE = "d";
    }
    std::uint8_t b1(int x, int y) { return World::at(state.BUFFER1, x, y); }
    std::uint8_t b2(int x, int y) { return World::at(state.BUFFER2, x, y); }
};

TEST_F(Drawmap, DrawsTheWindowFromTheViewIntoBothBuffers) {
    state.VISIBLEX = 2;
    state.VISIBLEY = 3;
    // A map square lands at its map position minus the view's corner: (17, 12) - (2, 3) gives
    // window (15, 9), whose pixels are 300..319 by 180..199. The pixel checks below follow from
    // that.
    state.MAP(2, 3) = 5;                               // window (0, 0)
    state.MAP(17, 12) = 6;                             // window (15, 9)
    state.MAP(4, 3) = -1;                              // window (2, 0): empty
    world_test::fillBlock(state.TILES[7], 20, 20, 0);  // wholly transparent
    // The only opaque pixel of tile 7. In window square (3, 1) it lands at (60 + 3, 20 + 4), which
    // is the (63, 24) checked below.
    game::setBlockPixel(state.TILES[7], 3, 4, 77);
    state.MAP(5, 4) = 7;  // window (3, 1)
    game::DRAWMAP(state, 0, 0);
    EXPECT_EQ(b1(0, 0), tileColour(5));
    EXPECT_EQ(b1(19, 19), tileColour(5));
    EXPECT_EQ(b1(20, 0), tileColour(0));
    EXPECT_EQ(b1(319, 199), tileColour(6));
    EXPECT_EQ(b1(45, 10), game::emptyColour);
    EXPECT_EQ(b1(63, 24), 77);
    EXPECT_EQ(b1(62, 24), game::emptyColour) << "transparent pixels leave the background";
    EXPECT_EQ(0, std::memcmp(state.BUFFER1.data(), state.BUFFER2.data(), game::surfaceSize));
    EXPECT_EQ(state.VISIBLE(0, 0), 5);
    EXPECT_EQ(state.VISIBLE(2, 0), -1);
    EXPECT_EQ(state.VISIBLE(15, 9), 6);
}

// Window square (1, 1) starts at (20 + 7, 20 - 3) = (27, 17) and ends at (46, 36). Column 26 is
// the last of the square to its left, and columns 0..6 are reached by no square, because facing
// "d" adds a row and not a column.
TEST_F(Drawmap, ShiftsEverySquareByTheOffsets) {
    state.MAP(1, 1) = 5;
    game::DRAWMAP(state, 7, -3);
    EXPECT_EQ(b1(27, 17), tileColour(5));
    EXPECT_EQ(b1(46, 36), tileColour(5));
    EXPECT_EQ(b1(26, 17), tileColour(0));
    EXPECT_EQ(b1(3, 10), game::emptyColour) << "nothing covers the uncovered strip";
}

// The extra row or column for each facing: which window squares are drawn (VISIBLE written).
struct Extra {
    const char* face;
    int column, row;  // the extra square's window position
    int oppositeColumn, oppositeRow;
};

// WithParamInterface adds the parameter to the Drawmap fixture. TestWithParam would bring in a
// second testing::Test base.
class DrawmapExtra : public Drawmap, public ::testing::WithParamInterface<Extra> {};

TEST_P(DrawmapExtra, DrawsOneMoreRowOrColumnOnTheFacingSide) {
    const Extra& e = GetParam();
    state.FACE = e.face;
    // A corner at (5, 5) leaves map squares on all four sides, so the extra row or column can be
    // read whatever the facing.
    state.VISIBLEX = state.VISIBLEY = 5;
    // 99 marks a square as not written. The map holds only tile 0, so a 0 in VISIBLE afterwards
    // proves that DRAWMAP visited the square.
    for (int y = -1; y <= 60; ++y)
        for (int x = -1; x <= 60; ++x) state.VISIBLE(x, y) = 99;
    game::DRAWMAP(state, 0, 0);
    EXPECT_EQ(state.VISIBLE(e.column, e.row), 0);
    EXPECT_EQ(state.VISIBLE(e.oppositeColumn, e.oppositeRow), 99);
    EXPECT_EQ(state.VISIBLE(15, 9), 0);
    EXPECT_EQ(state.VISIBLE(0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Faces, DrawmapExtra,
                         ::testing::Values(Extra{"d", 7, 10, 7, -1}, Extra{"u", 7, -1, 7, 10},
                                           Extra{"l", -1, 4, 16, 4}, Extra{"r", 16, 4, -1, 4}),
                         [](const auto& info) { return std::string(info.param.face); });

// Facing "u" adds window row -1, here map row 3, at y -20..-1. An offset of 12 moves it to -8..11,
// so tile rows 8..19 fill the top of the screen. Those rows have colour 61, while 60 would mean
// the wrong end of the tile was shown.
TEST_F(Drawmap, TheRowAboveShowsItsLowestRowsWhenShiftedDown) {
    state.FACE = "u";
    state.VISIBLEY = 4;
    game::TileBlock& tile = state.TILES[9];
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            game::setBlockPixel(tile, x, y, static_cast<std::uint8_t>(y < 8 ? 60 : 61));
    state.MAP(0, 3) = 9;
    game::DRAWMAP(state, 0, 0);
    EXPECT_EQ(b1(0, 0), tileColour(0)) << "with no offset the row above is clipped away";
    game::DRAWMAP(state, 0, 12);
    for (int y = 0; y < 12; ++y) EXPECT_EQ(b1(5, y), 61) << y;
    EXPECT_EQ(b1(5, 12), tileColour(0));
}

TEST_F(Drawmap, AnimatedTilesCycleThroughTheirFrames) {
    // The order matters: position i selects the fixture's pair of extra frames, coloured 180 + 2i
    // and 181 + 2i. Tile 56 is at i = 2, so it shows 184 in frame 1 and 185 in frame 2.
    const int animated[] = {52, 54, 56, 58, 59, 60, 61};
    for (int i = 0; i < 7; ++i) state.MAP(i, 0) = static_cast<float>(animated[i]);
    state.MAP(7, 0) = 53;  // solid but not animated
    // Each DRAWMAP advances ANIMATION by one, and the fourth pass shows that it wraps from 2 back
    // to 0.
    for (int redraw = 0; redraw < 4; ++redraw) {
        const int frame = redraw % 3;
        EXPECT_EQ(state.ANIMATION, frame);
        game::DRAWMAP(state, 0, 0);
        for (int i = 0; i < 7; ++i) {
            const int expected = frame == 0 ? tileColour(animated[i])
                                            : world_test::frameColourBase + 2 * i + frame - 1;
            EXPECT_EQ(b1(20 * i, 0), expected) << "tile " << animated[i] << " frame " << frame;
        }
        EXPECT_EQ(b1(140, 0), tileColour(53));
    }
}

// The character's block is 20 x 32 and stands on the bottom of its square, so it reaches 12 rows
// into the square above. On map square (4, 2) with x offset 2 it covers x 82..101 and y 28..59.
TEST_F(Drawmap, DrawsTheCharacterRightAfterItsSquare) {
    world.placeCharacter(3, 4, 2);
    state.MAP(4, 1) = 5;
    state.MAP(4, 3) = 6;
    game::DRAWMAP(state, 2, 0);
    EXPECT_EQ(b1(82, 27), tileColour(5)) << "the square above shows above the character";
    EXPECT_EQ(b1(82, 28), npcColour(3))
        << "the character covers the lowest 12 rows of the square above";
    EXPECT_EQ(b1(101, 59), npcColour(3));
    EXPECT_EQ(b1(82, 60), tileColour(6));
    // The position is still set, so only PRESENT keeps the character from being drawn here.
    state.PRESENT = "n";
    game::DRAWMAP(state, 0, 0);
    EXPECT_EQ(b1(80, 40), tileColour(0));
}

// In row 0 the block would start at y -12. Its first 12 rows are cut off and the other 20 fill y
// 0..19.
TEST_F(Drawmap, ACharacterInTheTopRowIsClipped) {
    world.placeCharacter(2, 0, 0);
    game::DRAWMAP(state, 0, 0);
    EXPECT_EQ(b1(0, 0), npcColour(2));
    EXPECT_EQ(b1(19, 19), npcColour(2));
    EXPECT_EQ(b1(0, 20), tileColour(0));
}

TEST_F(Drawmap, CharacterOneAlternatesItsTwoIdleFrames) {
    world.placeCharacter(1, 3, 3);
    // The frame changes after the first and the third draw, not on every draw.
    const std::uint8_t expected[] = {npcColour(1), npc1bColour, npc1bColour, npcColour(1)};
    for (std::uint8_t colour : expected) {
        game::DRAWMAP(state, 0, 0);
        EXPECT_EQ(b1(60, 60), colour);
    }
}

// The keyboard is polled between squares, so the exception thrown by the fixture's QUIT leaves
// BUFFER1 with one square drawn. The square has not reached BUFFER2 by then.
TEST_F(Drawmap, EscWhileDrawingCallsQuitAtOnce) {
    world.push(27, 1);
    EXPECT_THROW(game::DRAWMAP(state, 0, 0), QuitCalled);
    EXPECT_EQ(world.quits, 1);
    EXPECT_EQ(b1(0, 0), tileColour(0)) << "the first square is drawn";
    EXPECT_EQ(b1(20, 0), game::emptyColour) << "the second is not";
    EXPECT_EQ(World::at(state.BUFFER2, 0, 0), game::emptyColour);
}

// Three keys are gone after a single draw, so polling goes on after the first key. ANIMATION at 1
// shows that the draw ran to its end.
TEST_F(Drawmap, OtherKeysWhileDrawingAreConsumed) {
    world.push('a', 30);
    world.push(0, 80);
    world.push(' ', 57);
    game::DRAWMAP(state, 0, 0);
    EXPECT_EQ(world.quits, 0);
    EXPECT_FALSE(world.keysWaiting());
    EXPECT_EQ(state.ANIMATION, 1);
}

// The time must match exactly: 16 columns by 11 rows, with the extra row of facing "d". A poll
// charged while the buffer is empty would make the total too large.
TEST_F(Drawmap, CostsItsSquaresAndNoKeyboardPollsWhenNoKeyWaits) {
    EXPECT_EQ(testing_pc::machineTimeOf(pc, [&] { game::DRAWMAP(state, 0, 0); }),
              16 * 11 * platform::cost::mapSquareNs);
}

struct BadView {
    const char* name;
    float visibleX, visibleY;
    const char* face;
    int badX, badY;  // a square to hold tile `badTile` (-100: none)
    // A float, as in MAP, so that a case can hold a number such as 1e20 that fits no integer.
    float badTile;
};

class DrawmapErrors : public Drawmap, public ::testing::WithParamInterface<BadView> {};

TEST_P(DrawmapErrors, RaiseNine) {
    const BadView& b = GetParam();
    state.VISIBLEX = b.visibleX;
    state.VISIBLEY = b.visibleY;
    state.FACE = b.face;
    // SetUp has filled the map with tile 0, so in the cases without a bad tile only the view can
    // raise the error.
    if (b.badTile != -100) state.MAP(b.badX, b.badY) = b.badTile;
    EXPECT_EQ(errorOf([&] { game::DRAWMAP(state, 0, 0); }), platform::err::SubscriptOutOfRange);
}

// MAP's subscripts run from -1 to 60. Facing "r" from column 45 reaches 45 + 16 = 61, and facing
// "l" from -1 reaches -2. The extra_row_tile case puts its tile in row 10, which is drawn only
// because the facing is "d".
INSTANTIATE_TEST_SUITE_P(Cases, DrawmapErrors,
                         ::testing::Values(BadView{"tile_73", 0, 0, "d", 3, 3, 73},
                                           BadView{"tile_minus_2", 0, 0, "d", 3, 3, -2},
                                           BadView{"tile_huge", 0, 0, "d", 3, 3, 1e20f},
                                           BadView{"extra_row_tile", 0, 0, "d", 3, 10, 80},
                                           BadView{"past_right", 45, 0, "r", 0, 0, -100},
                                           BadView{"past_bottom", 0, 51, "d", 0, 0, -100},
                                           BadView{"past_left", -1, 0, "l", 0, 0, -100},
                                           BadView{"past_top", 0, -1, "u", 0, 0, -100},
                                           BadView{"far_view", 1e9f, 0, "d", 0, 0, -100}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each view touches a limit of MAP without passing it: 44 + 16, 51 + 9, 45 + 15 and 50 + 10 all
// give 60, and 0 - 1 gives -1. errorOf returns 0 when nothing is raised.
TEST_F(Drawmap, TheViewsAtTheEdgesOfMapStillFit) {
    const struct {
        const char* face;
        float visibleX, visibleY;
    } views[] = {{"r", 44, 51}, {"d", 45, 50}, {"l", 0, 0}, {"u", 0, 0}};
    for (const auto& v : views) {
        state.FACE = v.face;
        state.VISIBLEX = v.visibleX;
        state.VISIBLEY = v.visibleY;
        EXPECT_EQ(errorOf([&] { game::DRAWMAP(state, 0, 0); }), 0) << v.face;
    }
}

// SCROLL shifts along the facing axis only.
struct Scroll {
    const char* face;
    int offset, x, y;  // DRAWMAP's offsets it should equal
};

class ScrollTest : public Drawmap, public ::testing::WithParamInterface<Scroll> {};

TEST_P(ScrollTest, DrawsWithTheOffsetOnTheFacingAxis) {
    const Scroll& s = GetParam();
    state.FACE = s.face;
    // Different tiles along a slanting line make a shift on either axis visible. On a map of one
    // tile, a shift would show only at the edges.
    for (int i = 0; i < 30; ++i) state.MAP(i, i / 2) = static_cast<float>(i % 70);
    game::DRAWMAP(state, static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y));
    // A copy is needed because SCROLL draws into the same BUFFER1.
    const std::vector<std::uint8_t> expected(state.BUFFER1.data(),
                                             state.BUFFER1.data() + game::surfaceSize);
    // DRAWMAP has advanced ANIMATION, so it is set back to let both draws start from the same
    // frame.
    state.ANIMATION = 0;
    game::SCROLL(state, static_cast<std::int16_t>(s.offset));
    EXPECT_EQ(
        std::vector<std::uint8_t>(state.BUFFER1.data(), state.BUFFER1.data() + game::surfaceSize),
        expected);
}

INSTANTIATE_TEST_SUITE_P(Faces, ScrollTest,
                         ::testing::Values(Scroll{"d", -9, 0, -9}, Scroll{"u", 12, 0, 12},
                                           Scroll{"l", 6, 6, 0}, Scroll{"r", -20, -20, 0}),
                         [](const auto& info) { return std::string(info.param.face); });

}  // namespace
