// The full-screen pictures, the logo scene's parts and the intro, read back from the compiled
// data tree and used the way the game and the player use them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "assets/compiler/image.h"
#include "assets/compiler/palette.h"
#include "flic/flic.h"
#include "platform/dos/item_reader.h"
#include "tests/assets/assets_test.h"

namespace {

using assets::Image;
using assets_test::compiledTree;
using assets_test::readBytes;
using assets_test::readText;

// An image file's data: the screen of a full-screen picture, or the block of a sprite file.
Image screen(const std::string& path) {
    const auto parts = assets::parseImageFile(readBytes(compiledTree().game() / path));
    if (!parts.valid || parts.data.size() != 64000) return {};
    Image image(320, 200);
    image.pixels = parts.data;
    return image;
}

Image block(const std::string& path) {
    const auto parts = assets::parseImageFile(readBytes(compiledTree().game() / path));
    return parts.valid ? assets::imageFromBlock(parts.data) : Image();
}

int brightness(const assets::Rgb& c) {
    return (3 * c.r + 4 * c.g + 2 * c.b) / 9;
}

TEST(Pictures, FullScreensAreStoredForTheStartOfTheScreen) {
    for (const char* name :
         {"pics/load.pic", "pics/title.pic", "pics/zorvan.pic", "pics/check.pic"}) {
        const auto bytes = readBytes(compiledTree().game() / name);
        const auto parts = assets::parseImageFile(bytes);
        ASSERT_TRUE(parts.valid) << name;
        EXPECT_EQ(bytes.size(), 64007u) << name;
        EXPECT_EQ(parts.segment, 0xA000) << name;
        EXPECT_EQ(parts.offset, 0) << name;
    }
}

// The scene puts a part over the face and later puts the captured region back: the face must
// change inside the region and be whole again afterwards, the part's border included.
TEST(LogoScene, PartsCoverTheCapturedRegionsWithoutASeam) {
    struct Case {
        const char* part;
        int putX, putY;
        int left, top, right, bottom;  // the captured region, corners included
    };
    const Case cases[] = {{"pics/blink.pic", 76, 37, 78, 37, 143, 56},
                          {"pics/mouth.pic", 95, 64, 97, 64, 125, 85}};
    const Image face = screen("pics/check.pic");
    ASSERT_EQ(face.width, 320);
    for (const Case& c : cases) {
        const Image part = block(c.part);
        ASSERT_GT(part.width, 0) << c.part;
        ASSERT_LE(assets::blockBytes(part), 2004u) << c.part;
        ASSERT_GE(c.putX + part.width, c.right + 1) << c.part << " leaves part of the region";
        ASSERT_GE(c.putY + part.height, c.bottom + 1) << c.part << " leaves part of the region";
        const Image captured = face.crop(c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1);
        Image shown = face;
        shown.put(part, c.putX, c.putY);
        EXPECT_NE(shown.crop(c.left, c.top, captured.width, captured.height).pixels,
                  captured.pixels)
            << c.part << " shows the same as the face";
        shown.put(captured, c.left, c.top);
        EXPECT_EQ(shown.pixels, face.pixels) << c.part << " leaves a seam round the region";
    }
}

// check.dat painted as the scene paints it: x 158..320 of rows 59..170, each colour from its
// row down to the bottom. Only the canvas may change: the face, the curtain and the easel are
// already in check.pic as the painting leaves them.
TEST(LogoScene, PaintingChangesOnlyTheCanvas) {
    Image painted = screen("pics/check.pic");
    ASSERT_EQ(painted.width, 320);
    const Image face = painted;
    platform::ItemReader reader(readText(compiledTree().game() / "data/check.dat"));
    for (int y = 59; y <= 170; ++y)
        for (int x = 158; x <= 320; ++x) {
            const int colour = static_cast<int>(reader.readNumber());
            ASSERT_GE(colour, 0);
            ASSERT_LE(colour, 255);
            for (int row = y; row < 200 && x < 320; ++row)
                painted.at(x, row) = static_cast<std::uint8_t>(colour);
        }
    EXPECT_TRUE(reader.atEnd());
    int left = 320, top = 200, right = -1, bottom = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (painted.at(x, y) != face.at(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The canvas stands on the easel right of the face and ends above the smeared rows.
    EXPECT_GE(left, 160);
    EXPECT_GE(top, 60);
    EXPECT_LE(bottom, 160);
    EXPECT_GT((right - left) * (bottom - top), 8000) << "the picture is small";
    std::set<int> colours;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) colours.insert(painted.at(x, y));
    EXPECT_GT(colours.size(), 40u) << "the picture has few colours";
}

TEST(LoadingPicture, TheCyclingBandFillsItAndStaysOutOfTheOverlays) {
    const Image picture = screen("pics/load.pic");
    ASSERT_EQ(picture.width, 320);
    int cycling = 0;
    for (std::uint8_t index : picture.pixels) cycling += index >= 112 && index <= 254;
    EXPECT_GT(cycling, 64000 / 3);
    // The bar grooves (one pixel round the bars) and the message band keep still colours.
    struct Box {
        int left, top, right, bottom;
    };
    for (const Box& box : {Box{79, 31, 112, 42}, Box{79, 46, 171, 57}, Box{11, 99, 306, 108}})
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) {
                const int index = picture.at(x, y);
                ASSERT_TRUE(index < 112 || index == 255) << x << "," << y;
            }
}

TEST(TitlePicture, NameStaysLitAndTheMenuReadsOnADarkPane) {
    const Image picture = screen("pics/title.pic");
    ASSERT_EQ(picture.width, 320);
    const assets::Palette& tavro = *compiledTree().palette("tavro");
    int lit = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 320; ++x) lit += picture.at(x, y) >= 251;
    EXPECT_GT(lit, 3000) << "the name does not glow on while the menu fades";
    for (int y = 125; y <= 190; ++y)
        for (int x = 95; x <= 225; ++x)
            ASSERT_LT(brightness(tavro.entries[picture.at(x, y)]), 20) << x << "," << y;
}

// The intro decoded with the player's codec: an FLI of 320x200x8 at about the speed the game
// asks for, 5 to 10 seconds long, starting in the dark and ending in the game's own colours,
// so the title menu follows without a jump.
TEST(Intro, PlaysFromTheDarkIntoTheTitlesColours) {
    const std::vector<std::uint8_t> file = readBytes(compiledTree().game() / "fmv/zorvan.fli");
    flic::MemorySource source(file);
    const auto header = flic::readHeader(source);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->magic, flic::magicFli);
    EXPECT_EQ(header->size, file.size());
    EXPECT_EQ(header->width, 320);
    EXPECT_EQ(header->height, 200);
    EXPECT_EQ(header->depth, 8);
    EXPECT_GE(header->frames, 85);
    EXPECT_LE(header->frames, 170);
    EXPECT_NEAR(flic::fileDelay(*header), 60, 5);

    std::vector<std::uint8_t> buffer(flic::frameBufferSize + 1), pixels(flic::pictureSize);
    flic::Picture picture(pixels.data(), flic::pictureSize);
    flic::PaletteSink colours;
    bool firstDark = false;
    std::array<std::uint8_t, 768> lastColours{};
    int frames = 0;
    const flic::PassEnd end = flic::walkPass(
        source, *header, buffer, &picture, &colours, [&](const flic::PassFrame& frame) {
            EXPECT_EQ(frame.result, flic::DecodeResult::Ok) << "frame " << frame.number;
            if (frame.number == 1)
                firstDark = std::all_of(pixels.begin(), pixels.end(), [&](std::uint8_t i) {
                    return colours.levels[i * 3] + colours.levels[i * 3 + 1] +
                               colours.levels[i * 3 + 2] ==
                           0;
                });
            if (!frame.ring) {
                ++frames;
                lastColours = colours.levels;
            }
        });
    EXPECT_EQ(end, flic::PassEnd::Complete);
    EXPECT_EQ(frames, header->frames);
    EXPECT_TRUE(firstDark);
    const assets::Palette& tavro = *compiledTree().palette("tavro");
    for (int i = 1; i < 256; ++i) {
        const assets::Rgb& c = tavro.entries[i];
        EXPECT_EQ(lastColours[i * 3], c.r) << "entry " << i;
        EXPECT_EQ(lastColours[i * 3 + 1], c.g) << "entry " << i;
        EXPECT_EQ(lastColours[i * 3 + 2], c.b) << "entry " << i;
    }
}

}  // namespace
