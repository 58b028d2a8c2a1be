// LAYER: the foliage overlay, the foreground squares and the character drawn over the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/graphics/blit.h"
#include "game/world/layer.h"
#include "game/world/render.h"
#include "tests/support/case_name.h"
#include "world_fixture.h"

namespace {

using world_test::npcColour;
using world_test::tileColour;
using world_test::World;
using world_test::WorldTest;

// BUFFER2 is filled with this value before LAYER runs, so a pixel that still holds it was not
// written. The negative checks depend on it differing from the colours LAYER can draw.
constexpr std::uint8_t untouched = 5;
constexpr int foreground = 12;

class Layer : public WorldTest {
protected:
    // With the view at its default, map square (5, 5) starts at pixel (100, 100), which is where
    // the fixed coordinates in the tests below come from.
    void SetUp() override {
        world.setMap(16, 10, 0);
        world.placePlayer(5, 5);
        game::BLASTCLS(state.BUFFER2, untouched);
    }
    std::uint8_t b2(int x, int y) { return World::at(state.BUFFER2, x, y); }
};

TEST_F(Layer, FoliageFollowsTheSpriteInTheFrameAfterTheRenderers) {
    state.MAP(5, 5) = 1;
    state.PUTX = 103;  // mid-step
    state.PUTY = 95;
    // Indexed by ANIMATION: 0 gives the first overlay, 1 and 2 both give the second.
    const std::uint8_t expected[] = {world_test::rustleColour, world_test::rustle2Colour,
                                     world_test::rustle2Colour};
    for (int animation = 0; animation < 3; ++animation) {
        state.ANIMATION = static_cast<std::int16_t>(animation);
        game::LAYER(state, 0);
        // The overlay is a 20 x 20 block placed from the sprite's pixel position, not from the map
        // square. Its corner is at PUTX + 2 = 105 and PUTY + 23 = 118, and its far corner at 124,
        // 137. The buffer is not cleared between passes, so each frame has to paint over the one
        // before.
        EXPECT_EQ(b2(105, 118), expected[animation]) << animation;
        EXPECT_EQ(b2(124, 137), expected[animation]);
        EXPECT_EQ(b2(104, 118), untouched);
        EXPECT_EQ(b2(105, 117), untouched);
    }
}

TEST_F(Layer, IdleRedrawsOnFoliageShowTheFirstOverlayOneTimeInThree) {
    state.MAP(5, 5) = 1;
    state.FACE = "d";
    std::vector<std::uint8_t> shown;
    for (int redraw = 0; redraw < 6; ++redraw) {
        // DRAWMAP moves ANIMATION on and LAYER only reads it. The counter stands at 1, 2, 0 when
        // LAYER looks, hence the order b, b, a.
        game::DRAWMAP(state, 0, 0);
        game::LAYER(state, 0);
        shown.push_back(b2(state.PUTX + 2, state.PUTY + 23));
    }
    const std::uint8_t a = world_test::rustleColour, b = world_test::rustle2Colour;
    EXPECT_EQ(shown, (std::vector<std::uint8_t>{b, b, a, b, b, a}));
}

TEST_F(Layer, NoFoliageOffIt) {
    // Foliage lies below and to the left of the player but not underneath, so only the player's
    // own square may decide.
    state.MAP(5, 6) = 1;
    state.MAP(4, 5) = 1;
    game::LAYER(state, 0);
    EXPECT_EQ(std::count(state.BUFFER2.data(), state.BUFFER2.data() + game::surfaceSize, untouched),
              static_cast<long>(game::surfaceSize));
}

// An offset in squares from the player's square, with positive dy pointing down. The defaulted
// comparison is what std::find needs.
struct Near {
    int dx, dy;
    bool operator==(const Near&) const = default;
};

struct ForegroundCase {
    const char* face;
    std::vector<Near> redrawn;
};

class LayerForeground : public Layer, public ::testing::WithParamInterface<ForegroundCase> {};

TEST_P(LayerForeground, RedrawsTheSquaresTheFacingSelectsShiftedByTheOffset) {
    const ForegroundCase& c = GetParam();
    state.FACE = c.face;
    const bool horizontal = c.face[0] == 'l' || c.face[0] == 'r';
    const int offset = 6;
    // Every square around the player is made a candidate, so the facing alone decides which ones
    // are redrawn.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) state.MAP(5 + dx, 5 + dy) = foreground;
    game::LAYER(state, static_cast<float>(offset));
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            // Because the sample point is shifted as well, a neighbour redrawn 6 pixels over
            // cannot be mistaken for this square.
            const bool expected =
                std::find(c.redrawn.begin(), c.redrawn.end(), Near{dx, dy}) != c.redrawn.end();
            // The middle of the square, where it is drawn with the offset.
            const int x = 20 * (5 + dx) + 10 + (horizontal ? offset : 0);
            const int y = 20 * (5 + dy) + 10 + (horizontal ? 0 : offset);
            EXPECT_EQ(b2(x, y) == tileColour(foreground), expected) << dx << "," << dy;
        }
    }
    // With no squares min_element would return the end iterator, which must not be dereferenced.
    if (c.redrawn.empty()) return;
    // The top-left corner of the redrawn square nearest the start of the axis lies exactly
    // `offset` along it.
    const Near first = *std::min_element(c.redrawn.begin(), c.redrawn.end(), [&](Near a, Near b) {
        return horizontal ? a.dx < b.dx : a.dy < b.dy;
    });
    // Facing "r" picks {0, 0}, so x0 is 100 + 6 = 106 and pixel 105 must not be foreground. Facing
    // "l" picks {-1, 0}, which gives 86 and 85.
    const int x0 = 20 * (5 + first.dx) + (horizontal ? offset : 0);
    const int y0 = 20 * (5 + first.dy) + (horizontal ? 0 : offset);
    EXPECT_EQ(b2(x0, y0), tileColour(foreground));
    EXPECT_NE(b2(horizontal ? x0 - 1 : x0, horizontal ? y0 : y0 - 1), tileColour(foreground));
}

INSTANTIATE_TEST_SUITE_P(Faces, LayerForeground,
                         ::testing::Values(ForegroundCase{"d", {{0, 0}}},
                                           ForegroundCase{"u", {{0, 0}}},
                                           ForegroundCase{"l", {{-1, 0}, {0, 0}}},
                                           ForegroundCase{"r", {{1, 0}, {0, 0}, {0, -1}, {1, -1}}},
                                           ForegroundCase{"x", {}}),
                         [](const auto& info) { return std::string(info.param.face); });

TEST_F(Layer, OnlyForegroundTilesAreRedrawn) {
    state.FACE = "r";
    state.MAP(5, 5) = 28;  // the bed is foreground too
    state.MAP(6, 5) = 29;
    state.MAP(5, 4) = 62;
    // The number must match exactly: 12.5 would count as foreground if it were cut down to 12.
    // Facing "r" is used because it selects four squares, one for each tile tried here.
    state.MAP(6, 4) = 12.5f;
    game::LAYER(state, 0);
    EXPECT_EQ(b2(110, 110), tileColour(28));
    EXPECT_EQ(b2(130, 110), untouched);
    EXPECT_EQ(b2(110, 90), tileColour(62));
    EXPECT_EQ(b2(130, 90), untouched);
}

struct CharacterCase {
    const char* face;
    int dx, dy;  // the character's square from the player's
    bool drawn;
};

class LayerCharacter : public Layer, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(LayerCharacter, RedrawsACharacterStandingBelowAtItsOwnPlace) {
    const CharacterCase& c = GetParam();
    state.FACE = c.face;
    world.placeCharacter(2, 5 + c.dx, 5 + c.dy);
    game::LAYER(state, -9);  // the offset does not move the character
    // The character is 20 x 32 and stands 12 pixels above the top of its square. Two squares below
    // the player that is (100, 128) to (119, 159).
    const int x = 20 * (5 + c.dx), y = 20 * (5 + c.dy) - 12;
    EXPECT_EQ(b2(x, y) == npcColour(2), c.drawn);
    EXPECT_EQ(b2(x + 19, y + 31) == npcColour(2), c.drawn);
    EXPECT_EQ(b2(x, y - 1), untouched);
    state.PRESENT = "n";
    // Without this the pixels of the first call would still be there and the check on PRESENT
    // would prove nothing.
    game::BLASTCLS(state.BUFFER2, untouched);
    game::LAYER(state, 0);
    EXPECT_EQ(b2(x, y), untouched) << "not while the character is away";
}

// Facing down looks two squares below and facing up one. Sideways it is the square below and the
// one diagonally ahead of it.
INSTANTIATE_TEST_SUITE_P(
    Squares, LayerCharacter,
    ::testing::Values(CharacterCase{"d", 0, 1, false}, CharacterCase{"d", 0, 2, true},
                      CharacterCase{"u", 0, 1, true}, CharacterCase{"u", 0, 2, false},
                      CharacterCase{"l", -1, 1, true}, CharacterCase{"l", 0, 1, true},
                      CharacterCase{"l", 1, 1, false}, CharacterCase{"r", 1, 1, true},
                      CharacterCase{"r", 0, 1, true}, CharacterCase{"r", -1, 1, false},
                      CharacterCase{"u", 0, -1, false}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the signed offsets cannot
        // be pasted in directly.
        return std::string("face_") + info.param.face + "_character_at_" +
               case_name::number(info.param.dx) + "_" + case_name::number(info.param.dy);
    });

TEST_F(Layer, CharacterOneShowsTheFrameAfterTheRenderers) {
    state.FACE = "u";
    world.placeCharacter(1, 5, 6);
    state.ANIMATION = 0;
    game::LAYER(state, 0);
    // Square (5, 6) starts at y = 120, and the sprite's top is 12 pixels higher, at 108.
    EXPECT_EQ(b2(100, 108), npcColour(1));
    state.ANIMATION = 2;
    game::LAYER(state, 0);
    EXPECT_EQ(b2(100, 108), world_test::npc1bColour);
}

}  // namespace
