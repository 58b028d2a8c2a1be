/*
 * Checks the block-drawing, clearing, copying and pixel-setting routines by running them on
 * in-memory surfaces and then comparing bytes. Most tests draw over a surface filled with one
 * background colour and check two things: that chosen pixels hold the expected values, and that
 * the count of bytes differing from the background matches, which shows nothing else was touched.
 * The clipping table drives one test body with many positions. The last tests cover the same
 * routines on video memory and on borrowed buffers, the block header, and the line of dots printed
 * on the console.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../support/test_pc.h"
#include "game/graphics/blit.h"
#include "game/graphics/surface.h"
#include "platform/dos/errors.h"
#include "platform/pc/pc.h"
#include "tests/support/case_name.h"

namespace {

using testing_pc::errorOf;
using testing_pc::headlessOptions;

// No test that counts changed pixels may draw this value, because such a pixel would look
// untouched.
constexpr std::uint8_t background = 200;

// A 20 x 32 block whose every pixel tells its place: row r, column c is 1 + (r * 20 + c) % 199,
// never 0 and never the background.
std::vector<std::uint8_t> numberedBlock() {
    std::vector<std::uint8_t> block = game::makeBlock(20, 32);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 20; ++c)
            game::setBlockPixel(block, c, r, static_cast<std::uint8_t>(1 + (r * 20 + c) % 199));
    return block;
}

class Blit : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test starts from a surface of pure
    // background.
    Blit() { game::BLASTCLS(surface, background); }
    int changedPixels() const {
        int n = 0;
        for (std::size_t i = 0; i < game::surfaceSize; ++i) n += surface.data()[i] != background;
        return n;
    }
    game::Surface surface;
};

// Where a clipped block lands: block columns [firstColumn, firstColumn + columns) and rows
// [firstRow, firstRow + rows) appear from screen pixel (screenX, screenY).
struct ClipCase {
    // The position asked of BLASTPUT for the block's top-left corner, which may be negative. When
    // nothing is visible, the counts are 0 and the other fields play no part.
    int x, y;
    int firstColumn, columns, firstRow, rows;
    int screenX, screenY;
};

class BlastPutClipping : public Blit, public testing::WithParamInterface<ClipCase> {};

TEST_P(BlastPutClipping, DrawsExactlyThePartOnTheSurface) {
    const ClipCase& k = GetParam();
    const std::vector<std::uint8_t> block = numberedBlock();
    game::BLASTPUT(surface, block, static_cast<std::int16_t>(k.x), static_cast<std::int16_t>(k.y),
                   0);
    // The block holds no 0, so with transparent colour 0 every visible pixel must be drawn. This
    // loop proves the right part arrives; the count after it proves nothing was drawn elsewhere,
    // and is the whole check when columns and rows are 0.
    for (int r = 0; r < k.rows; ++r)
        for (int c = 0; c < k.columns; ++c)
            ASSERT_EQ(surface.at(k.screenX + c, k.screenY + r),
                      game::blockPixel(block, k.firstColumn + c, k.firstRow + r))
                << "block pixel (" << k.firstColumn + c << ", " << k.firstRow + r << ")";
    EXPECT_EQ(changedPixels(), k.columns * k.rows);
}

// For the top-left corner case, x = -5 hides columns 0 to 4 and leaves 15, while y = -30 hides
// rows 0 to 29 and leaves 2, so 30 pixels change. The cases at -32768 and 32767 are the limits of
// the 16-bit coordinates, where adding the block's size no longer fits in 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Edges, BlastPutClipping,
    testing::Values(ClipCase{100, 50, 0, 20, 0, 32, 100, 50},    // wholly inside
                    ClipCase{-5, 50, 5, 15, 0, 32, 0, 50},       // left edge
                    ClipCase{310, 50, 0, 10, 0, 32, 310, 50},    // right edge
                    ClipCase{100, 190, 0, 20, 0, 10, 100, 190},  // bottom edge
                    ClipCase{-5, -30, 5, 15, 30, 2, 0, 0},       // top-left corner
                    ClipCase{300, 168, 0, 20, 0, 32, 300, 168},  // bottom-right, just in
                    ClipCase{320, 0, 0, 0, 0, 0, 0, 0},          // wholly outside ...
                    ClipCase{-20, 0, 0, 0, 0, 0, 0, 0}, ClipCase{0, 200, 0, 0, 0, 0, 0, 0},
                    ClipCase{0, -32, 0, 0, 0, 0, 0, 0}, ClipCase{-32768, -32768, 0, 0, 0, 0, 0, 0},
                    ClipCase{32767, 32767, 0, 0, 0, 0, 0, 0}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in these names, so a minus sign
        // cannot appear as it is.
        return "at_" + case_name::number(info.param.x) + "_" + case_name::number(info.param.y);
    });

// A block with a transparent frame of colour 0 and a body of 7s.
std::vector<std::uint8_t> framedBlock() {
    std::vector<std::uint8_t> block = game::makeBlock(4, 3, 0);
    game::setBlockPixel(block, 1, 1, 7);
    game::setBlockPixel(block, 2, 1, 7);
    return block;
}

TEST_F(Blit, PixelsOfTheTransparentColourLetTheSurfaceShowThrough) {
    for (const std::int16_t icol : {0, 256, -256}) {
        // Cleared on each round, or the 7s left by the round before would satisfy the checks.
        game::BLASTCLS(surface, background);
        game::BLASTPUT(surface, framedBlock(), 10, 10, icol);  // only the low byte counts
        EXPECT_EQ(surface.at(11, 11), 7);
        EXPECT_EQ(surface.at(12, 11), 7);
        EXPECT_EQ(changedPixels(), 2) << "ICOL " << icol;
    }
}

TEST_F(Blit, AnotherTransparentColourDrawsTheZeros) {
    game::BLASTPUT(surface, framedBlock(), 10, 10, 7);
    EXPECT_EQ(surface.at(10, 10), 0);
    EXPECT_EQ(surface.at(11, 11), background);
    // The block has 4 x 3 = 12 pixels; the two 7s are skipped and the ten 0s are drawn.
    EXPECT_EQ(changedPixels(), 10);
}

// An array shorter than its header says is drawn only as far as it holds whole rows.
TEST_F(Blit, AShortArrayDrawsOnlyTheRowsItHolds) {
    std::vector<std::uint8_t> block = numberedBlock();
    // The header still says 32 rows, but the data ends 7 bytes into row 10, so rows 0 to 9 are
    // drawn and the partial row is not.
    block.resize(game::blockBytes(20, 10) + 7);
    game::BLASTPUT(surface, block, 0, 0, 0);
    EXPECT_EQ(surface.at(19, 9), game::blockPixel(block, 19, 9));
    EXPECT_EQ(changedPixels(), 20 * 10);

    game::BLASTCLS(surface, background);
    // Three bytes are too few for the four-byte header, so there is no height to go by.
    game::BLASTPUT(surface, std::vector<std::uint8_t>{160, 0, 32}, 0, 0, 0);
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(Blit, ClsFillsEveryByteWithTheLowByteOfTheColour) {
    // 272 is 256 + 16, so both colours have the low byte 16.
    for (const std::int16_t col : {16, 272}) {
        game::BLASTCLS(surface, col);
        for (std::size_t i = 0; i < game::surfaceSize; ++i) ASSERT_EQ(surface.data()[i], 16);
    }
}

TEST_F(Blit, CopyMovesAllBytesAndLeavesTheSource) {
    game::Surface source;
    // Each row starts 193 further on than the last, modulo 256, so no two of the 200 rows are
    // alike and a misplaced row would show.
    for (std::size_t i = 0; i < game::surfaceSize; ++i)
        source.data()[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    game::BLASTCOPY(source, surface);
    EXPECT_TRUE(std::equal(source.data(), source.data() + game::surfaceSize, surface.data()));
}

TEST_F(Blit, PsetSetsOnePixelAndNothingPastTheSurface) {
    game::BLASTPSET(surface, 319, 199, 5);
    // 261 is 256 + 5, so the pixel becomes 5.
    game::BLASTPSET(surface, 0, 0, 261);
    EXPECT_EQ(surface.at(319, 199), 5);
    EXPECT_EQ(surface.at(0, 0), 5);
    game::BLASTPSET(surface, 400, 199, 9);  // address 64080: past the surface's bytes
    EXPECT_EQ(changedPixels(), 2);
}

TEST(Screen, IsAViewOfVideoMemory) {
    platform::Pc pc(headlessOptions());
    pc.video().setMode(0x13);
    game::BLASTCLS(game::screenView(pc), 3);
    // A second view writes to the same memory, so the fill made through the first one is still
    // there at offset 0.
    game::BLASTPSET(game::screenView(pc), 10, 2, 9);
    EXPECT_EQ(pc.video().vram()[0], 3);
    EXPECT_EQ(pc.video().vram()[2 * 320 + 10], 9);
}

TEST(Surface, ABufferKeptElsewhereIsASurfaceOnlyWhenItHoldsAllOfOne) {
    std::vector<std::uint8_t> buffer(game::surfaceSize);
    game::BLASTCLS(game::asSurface(buffer), 4);
    EXPECT_EQ(buffer.back(), 4);
    buffer.clear();  // released
    EXPECT_EQ(errorOf([&] { game::asSurface(buffer); }), platform::err::IllegalFunctionCall)
        << "a released buffer is no surface";
}

TEST(Surface, StartsZeroFilled) {
    const game::Surface surface;
    EXPECT_TRUE(std::all_of(surface.data(), surface.data() + game::surfaceSize,
                            [](std::uint8_t p) { return p == 0; }));
}

TEST(SpriteBlock, HeaderHoldsWidthTimesEightAndHeight) {
    // The width is stored as 20 * 8 = 160, low byte first, followed by the height in rows; 20 * 32
    // = 640 pixel bytes follow.
    const std::vector<std::uint8_t> block = game::makeBlock(20, 32, 4);
    ASSERT_EQ(block.size(), 4u + 640u);
    EXPECT_EQ(block[0], 160);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[2], 32);
    EXPECT_EQ(block[3], 0);
    EXPECT_EQ(game::blockWidth(block), 20);
    EXPECT_EQ(game::blockHeight(block), 32);
    // A block cut off inside its header has width 0.
    EXPECT_EQ(game::blockWidth(std::vector<std::uint8_t>{160, 0}), 0);
}

// The game's storage arrays keep blocks in 16-bit elements; they draw the same.
TEST_F(Blit, ABlockKeptInSixteenBitWordsDrawsTheSame) {
    const std::vector<std::uint8_t> bytes = numberedBlock();
    // The block is 644 bytes, an even number, so 322 words hold it with nothing left over.
    std::vector<std::int16_t> words(bytes.size() / 2);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    game::Surface direct;
    // A new surface is all zeros, so it needs the fixture's background before the two can be
    // compared whole.
    game::BLASTCLS(direct, background);
    game::BLASTPUT(direct, bytes, 3, 4, 0);
    game::BLASTPUT(surface, game::constBlockView(words), 3, 4, 0);
    EXPECT_TRUE(std::equal(direct.data(), direct.data() + game::surfaceSize, surface.data()));
    EXPECT_EQ(game::blockView(words).data(), game::constBlockView(words).data());
}

TEST(Initlib, PrintsFifteenDotsOnTheCurrentLine) {
    platform::Pc pc(headlessOptions());
    pc.console().locate(3, 1);
    game::INITLIB(pc);
    EXPECT_EQ(pc.console().row(), 3);
    EXPECT_EQ(pc.console().column(), 16);
    // locate counts rows and columns from 1, cell from 0, so row 3 is cell row 2. The low byte of
    // a cell is its character; the mask drops the attribute.
    for (int column = 0; column < 15; ++column) EXPECT_EQ(pc.video().cell(2, column) & 0xFF, '.');
    EXPECT_EQ(pc.video().cell(2, 15) & 0xFF, ' ');
}

}  // namespace
