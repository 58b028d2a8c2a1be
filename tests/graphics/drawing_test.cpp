/*
 * Checks block copying, straight lines and filled boxes on a surface of 320 x 200 pixels. The
 * fixture paints the surface in one background colour; the tests then draw on it and read back
 * single pixels or the list of changed positions, so that stray drawing shows up as well as
 * missing drawing. A block is a 4-byte header (width times 8, then height, low byte first)
 * followed by one byte per pixel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../support/test_pc.h"
#include "game/graphics/blit.h"
#include "game/graphics/drawing.h"
#include "platform/dos/errors.h"
#include "tests/support/case_name.h"

namespace {

using testing_pc::errorOf;

// The tests draw in colours 0 to 9 only. Anything drawn in this colour would go uncounted by
// changed().
constexpr std::uint8_t background = 200;

class Drawing : public testing::Test {
protected:
    Drawing() { game::BLASTCLS(surface, background); }
    // The pixels that differ from the background, as y * 320 + x.
    std::vector<int> changed() const {
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(game::surfaceSize); ++i)
            if (surface.data()[i] != background) out.push_back(i);
        return out;
    }
    game::Surface surface;
};

// Neighbouring pixels differ in both directions, so a shifted copy does not compare equal. Pixel
// (2, 1), for example, is (2 * 3 + 1) % 5 = 2.
std::vector<std::uint8_t> patternBlock(int w, int h) {
    std::vector<std::uint8_t> block = game::makeBlock(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            game::setBlockPixel(block, x, y, static_cast<std::uint8_t>((x * 3 + y) % 5));
    return block;
}

TEST_F(Drawing, PutBlockIsOpaqueAndCaptureGivesItBack) {
    const std::vector<std::uint8_t> block = patternBlock(20, 32);
    // 300 + 20 = 320 and 168 + 32 = 200, the last position that still fits.
    game::putBlock(surface, block, 300, 168);  // touches the bottom-right corner
    EXPECT_EQ(surface.at(300, 168), 0);        // colour 0 is drawn too
    EXPECT_EQ(changed().size(), 640u);
    std::vector<std::uint8_t> captured(block.size());
    game::getBlock(surface, 319, 199, 300, 168, captured);  // corners in either order
    EXPECT_EQ(captured, block);
}

struct PutCase {
    int x, y;
    std::size_t arrayBytes;
    int error;
};

class PutBlockBounds : public Drawing, public testing::WithParamInterface<PutCase> {};

TEST_P(PutBlockBounds, RefusesABlockNotWhollyOnTheSurface) {
    std::vector<std::uint8_t> block = patternBlock(20, 32);
    // The header goes on saying 20 x 32, which needs 4 + 640 = 644 bytes. At 643 the last pixel is
    // missing, at 3 the header itself is cut.
    block.resize(GetParam().arrayBytes);
    EXPECT_EQ(errorOf([&] { game::putBlock(surface, block, GetParam().x, GetParam().y); }),
              GetParam().error);
    // The refusal has to come before the first pixel is written.
    if (GetParam().error) {
        EXPECT_TRUE(changed().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, PutBlockBounds,
                         testing::Values(PutCase{0, 0, 644, 0}, PutCase{300, 168, 644, 0},
                                         PutCase{301, 0, 644, 5}, PutCase{0, 169, 644, 5},
                                         PutCase{-1, 0, 644, 5}, PutCase{0, -1, 644, 5},
                                         PutCase{0, 0, 643, 5}, PutCase{0, 0, 3, 5}),
                         [](const auto& info) {
                             return "at_" + case_name::number(info.param.x) + "_" +
                                    case_name::number(info.param.y) + "_array_" +
                                    std::to_string(info.param.arrayBytes);
                         });

TEST_F(Drawing, CaptureWritesTheHeaderAndRefusesOffSurfaceOrShortArrays) {
    game::BLASTPSET(surface, 11, 21, 9);
    std::vector<std::uint8_t> block(game::blockBytes(3, 2));
    game::getBlock(surface, 10, 20, 12, 21, block);
    // (11, 21) is column 1, row 1 of the captured area, so its colour lands at byte 4 + 1 * 3 + 1
    // = 8.
    EXPECT_EQ(block, (std::vector<std::uint8_t>{24, 0, 2, 0, background, background, background,
                                                background, 9, background}));

    EXPECT_EQ(errorOf([&] { game::getBlock(surface, 318, 0, 320, 1, block); }),
              platform::err::IllegalFunctionCall);
    EXPECT_EQ(errorOf([&] { game::getBlock(surface, 0, -1, 1, 0, block); }),
              platform::err::IllegalFunctionCall);
    // This area lies on the surface, but 4 x 2 pixels need 12 bytes and the array has 10.
    EXPECT_EQ(errorOf([&] { game::getBlock(surface, 0, 0, 3, 1, block); }),
              platform::err::IllegalFunctionCall);
}

TEST_F(Drawing, StraightLinesAreClippedToTheSurface) {
    game::drawLine(surface, -10, 5, 330, 5, 1);
    game::drawLine(surface, 7, 250, 7, -3, 2);
    int row = 0, column = 0;
    for (const int i : changed()) {
        // The crossing at (7, 5) counts for the column only, which gives 319 + 200 = 519 pixels.
        if (i / 320 == 5 && i % 320 != 7) ++row;
        if (i % 320 == 7) ++column;
    }
    EXPECT_EQ(row, 319);
    EXPECT_EQ(column, 200);
    EXPECT_EQ(changed().size(), 519u);
    EXPECT_EQ(surface.at(0, 5), 1);
    EXPECT_EQ(surface.at(7, 5), 2);  // drawn last
}

TEST_F(Drawing, ALineOffTheSurfaceDrawsNothingAndASlopedOneTakesBresenhamsPixels) {
    game::drawLine(surface, -5, -1, 400, -1, 1);
    game::drawLine(surface, 330, -50, 330, 300, 1);
    EXPECT_TRUE(changed().empty());
    game::drawLine(surface, 3, 3, 0, 0, 4);
    // One step down and right adds 320 + 1 to the position.
    EXPECT_EQ(changed(), (std::vector<int>{0, 321, 642, 963}));
}

TEST_F(Drawing, FilledBoxIncludesBothCornersAndIsClipped) {
    // The corners are given in reverse; the first pixel is 10 * 320 + 10 = 3210.
    game::fillBox(surface, 12, 11, 10, 10, 3);
    EXPECT_EQ(changed(), (std::vector<int>{3210, 3211, 3212, 3530, 3531, 3532}));
    game::BLASTCLS(surface, background);
    game::fillBox(surface, 318, 198, 325, 205, 3);
    EXPECT_EQ(changed(), (std::vector<int>{63678, 63679, 63998, 63999}));
}

}  // namespace
