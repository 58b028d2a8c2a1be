// The data tree compiled from the real sources, read back with the game's reading rules.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "assets/compiler/image.h"
#include "assets/compiler/limits.h"
#include "assets/compiler/palette.h"
#include "platform/dos/item_reader.h"
#include "platform/dos/numbers.h"
#include "tests/assets/assets_test.h"

namespace {

using assets_test::compiledTree;
using assets_test::readBytes;
using assets_test::readText;

// A palette file as the game reads it: 256 text items; levels from characters 1-3, 4-6 and
// 8-10 of each, each the number found there, rounded down.
std::vector<assets::Rgb> readPaletteFile(const std::string& text) {
    platform::ItemReader reader(text);
    std::vector<assets::Rgb> levels;
    for (int entry = 0; entry < 256; ++entry) {
        const std::string record = reader.readString();
        // A record shorter than `start` gives an empty part, because `substr` throws when its
        // start lies past the end of the string.
        auto field = [&](std::size_t start) {
            const std::string part =
                start < record.size() ? record.substr(start, 3) : std::string();
            return static_cast<std::uint8_t>(std::floor(platform::val(part)));
        };
        // The fields start at 0, 3 and 7, so the character at index 6 is skipped: "063021 007"
        // gives 63, 21 and 7.
        levels.push_back({field(0), field(3), field(7)});
    }
    return levels;
}

// Throws instead of returning null, so callers can bind a reference without a check; a missing
// palette fails the test that asked for it. The reference points at the palette the lookup found,
// not at a copy.
const assets::Palette& palette(const std::string& name) {
    const assets::Palette* found = compiledTree().palette(name);
    if (!found) throw std::runtime_error("no palette " + name);
    return *found;
}

// Sum of the differences of the three channels: {10, 20, 30} and {12, 17, 30} are 2 + 3 + 0 = 5
// apart.
int distance(const assets::Rgb& a, const assets::Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST(DataTree, CompilesWithoutErrorsIntoEveryFolder) {
    const auto& tree = compiledTree();
    // Not an ASSERT, so after a failed compile the checks below still name each folder and file
    // that is absent.
    EXPECT_EQ(tree.errorCount(), 0) << tree.errors();
    for (const char* folder : assets::gameFolders)
        EXPECT_TRUE(std::filesystem::is_directory(tree.game() / folder)) << folder;
    for (const char* file :
         {"tavro.pal", "data/load.pal", "data/check.dat", "data/text.dat", "sprites/bar.til",
          "sprites/pointl.til", "sprites/pointl2.til", "sprites/pointr.til", "sprites/pointr2.til"})
        EXPECT_TRUE(std::filesystem::is_regular_file(tree.game() / file)) << file;
    for (int k = 1; k <= 23; ++k) {
        const std::string name = "sprites/smiles" + std::to_string(k) + ".til";
        EXPECT_TRUE(std::filesystem::is_regular_file(tree.game() / name)) << name;
    }
}

TEST(DataTree, PaletteFilesGiveBackTheirLevelsIndexForIndex) {
    for (const char* name : {"tavro", "load"}) {
        const assets::Palette& source = palette(name);
        const std::string text = readText(compiledTree().game() / source.output);
        // Must stop the loop below from running on a short text: its last direct read is at 255 *
        // 12 + 6 = 3066, inside the 3072 bytes required here.
        ASSERT_EQ(text.size(), 256u * 12) << name;  // ten characters and CR LF per record
        const std::vector<assets::Rgb> levels = readPaletteFile(text);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(levels[i], source.entries[i]) << name << " entry " << i;
            // `readPaletteFile` never looks at this character, so a wrong separator would pass the
            // comparison above; for entry 2 it is byte 30.
            EXPECT_EQ(text[i * 12 + 6], ' ') << name << " entry " << i;
        }
    }
}

TEST(DataTree, PaletteKeepsTheRolesTheGameRelies) {
    const auto& tavro = palette("tavro").entries;
    EXPECT_EQ(tavro[0], (assets::Rgb{0, 0, 0}));
    EXPECT_EQ(tavro[16], (assets::Rgb{0, 0, 0}));
    EXPECT_EQ(tavro[31], (assets::Rgb{63, 63, 63}));
    // Starts at 17 because each entry is compared with the one before. With 16 fixed at 0 and 31
    // at 63, the greys must climb strictly between those two ends.
    for (int i = 17; i <= 31; ++i) {
        EXPECT_EQ(tavro[i].r, tavro[i].g) << i;
        EXPECT_EQ(tavro[i].g, tavro[i].b) << i;
        EXPECT_GT(tavro[i].r, tavro[i - 1].r) << i;
    }
    // The panel's blues: the scene's blue level picks one, so they must darken steadily.
    for (int i = 147; i <= 158; ++i) {
        // The first pass compares 147 with 146, so the falling run covers 146 to 158.
        EXPECT_LT(tavro[i].b, tavro[i - 1].b) << i;
        EXPECT_GT(tavro[i].b, tavro[i].r) << i;
    }
}

TEST(DataTree, LoadPaletteSharesTheStaticColoursAndCyclesASmoothLoop) {
    const auto& tavro = palette("tavro").entries;
    const auto& load = palette("load").entries;
    // Together with entry 255 below, this leaves only 112 to 254 free to differ between the two
    // palettes.
    for (int i = 0; i < 112; ++i) EXPECT_EQ(load[i], tavro[i]) << i;
    EXPECT_EQ(load[255], tavro[255]);
    // Rotating 112..254 moves every entry next to its neighbour, 254 next to 112 included.
    for (int i = 112; i <= 254; ++i)
        EXPECT_LE(distance(load[i], load[i == 254 ? 112 : i + 1]), 12) << i;
}

// Entries that the loading screen keeps still and that mean the same in both palettes.
bool staticInBoth(std::uint8_t index) {
    // The bounds must stay those of the palette test above: 112 to 254 is the band that rotates,
    // so a pixel using it would change colour on the loading screen.
    return index < 112 || index == 255;
}

TEST(DataTree, ArtOfTheLoadingScreenAvoidsTheCyclingBand) {
    const auto& tree = compiledTree();
    std::vector<std::string> paths{"sprites/bar.til"};
    for (int k = 1; k <= 23; ++k) paths.push_back("sprites/smiles" + std::to_string(k) + ".til");
    for (const char* c : {"A", "Z", "0", "9", "period", "comma", "apos", "exc", "ques"})
        paths.push_back(std::string("font/") + c + ".fnt");
    for (const std::string& path : paths) {
        const assets::Image* image = tree.image(path);
        ASSERT_NE(image, nullptr) << path;
        for (std::uint8_t p : image->pixels)
            ASSERT_TRUE(staticInBoth(p)) << path << " uses " << int(p);
    }
}

TEST(DataTree, ImageFilesHoldOneBlockThatFitsItsArray) {
    const auto& tree = compiledTree();
    int glyphs = 0;
    for (const std::string& path : tree.outputs()) {
        // `rfind` with position 0 can match only at the start, which makes it a prefix test;
        // outputs outside these two folders are skipped.
        if (path.rfind("font/", 0) != 0 && path.rfind("sprites/", 0) != 0) continue;
        const std::vector<std::uint8_t> bytes = readBytes(tree.game() / path);
        const assets::ImageFileParts parts = assets::parseImageFile(bytes);
        ASSERT_TRUE(parts.valid) << path;
        // Seven bytes of header and then the data, with nothing left over at the end of the file.
        EXPECT_EQ(bytes.size(), 7 + parts.data.size()) << path;
        const assets::Image image = assets::imageFromBlock(parts.data);
        ASSERT_GT(image.width, 0) << path;
        // The block is four bytes of size and then one byte per pixel, so 20 x 32 takes 4 + 640 =
        // 644 bytes.
        EXPECT_EQ(parts.data.size(), 4 + static_cast<std::size_t>(image.width) * image.height)
            << path;
        const assets::ArrayLimit* limit = assets::limitFor(path);
        // An output without a known array limit fails here, so a new font or sprite file needs an
        // entry that `limitFor` can find.
        ASSERT_NE(limit, nullptr) << path;
        EXPECT_LE(parts.data.size(), limit->bytes) << path;
        if (path.rfind("font/", 0) == 0) {
            ++glyphs;
            EXPECT_LE(image.width, 8) << path;
            EXPECT_LE(image.height, 9) << path;
        }
    }
    // An exact count, so a glyph added to the font fails here as surely as one that is lost.
    EXPECT_EQ(glyphs, 41);
}

TEST(DataTree, SpritesHaveTheShapesTheScreensNeed) {
    const auto& tree = compiledTree();
    const assets::Image* first = tree.image("sprites/smiles1.til");
    ASSERT_NE(first, nullptr);
    // Frame 1 is the reference for the size, so the comparison starts at 2.
    for (int k = 2; k <= 23; ++k) {
        const assets::Image* frame = tree.image("sprites/smiles" + std::to_string(k) + ".til");
        ASSERT_NE(frame, nullptr) << k;  // one size, so no frame leaves a rest of another behind
        EXPECT_EQ(frame->width, first->width);
        EXPECT_EQ(frame->height, first->height);
    }
    EXPECT_EQ(first->width, 32);  // centred on x = 160 when put at x = 144
    for (const char* name : {"pointl", "pointl2", "pointr", "pointr2"}) {
        const assets::Image* pointer = tree.image(std::string("sprites/") + name + ".til");
        ASSERT_NE(pointer, nullptr) << name;
        // At the limit of 23 the pointer covers columns 97 to 119, one short of the text.
        EXPECT_LE(pointer->width, 23) << name;   // clear of "Start Game" at x = 120 from x = 97
        EXPECT_EQ(pointer->height, 19) << name;  // row 9 through the middle of the item's text
    }
}

TEST(DataTree, LogoColoursReadAsTheNumbersTheSceneDraws) {
    platform::ItemReader reader(readText(compiledTree().game() / "data/check.dat"));
    // The file holds 112 x 163 = 18256 numbers. The ASSERTs end the test at the first bad one,
    // since a misread item would otherwise repeat the failure for those after it.
    for (int i = 0; i < 112 * 163; ++i) {
        const double colour = reader.readNumber();
        ASSERT_GE(colour, 0) << i;
        ASSERT_LE(colour, 255) << i;
        ASSERT_EQ(colour, std::floor(colour)) << i;
    }
    // Catches numbers beyond the expected count, which the loop would not notice.
    EXPECT_TRUE(reader.atEnd());
}

TEST(ImageFile, FullScreenLoadsToTheScreenAndBlocksKeepTheirShape) {
    assets::Image screen(320, 200, 7);
    // Marks the last pixel, at 199 * 320 + 319 = 63999, so that `data.back()` below shows the
    // picture was written through to its end.
    screen.at(319, 199) = 9;
    const std::vector<std::uint8_t> file = assets::screenFile(screen);
    const assets::ImageFileParts parts = assets::parseImageFile(file);
    ASSERT_TRUE(parts.valid);
    EXPECT_EQ(file.size(), 64007u);
    // Segment 0xA000 at offset 0 is where VGA mode 13h keeps its frame buffer.
    EXPECT_EQ(parts.segment, 0xA000);
    EXPECT_EQ(parts.offset, 0);
    // Exactly 320 x 200: a full screen carries no four-byte size in front of its pixels, unlike
    // the sprite block below.
    EXPECT_EQ(parts.data.size(), 64000u);
    EXPECT_EQ(parts.data.back(), 9);

    assets::Image sprite(20, 32);
    // Width and height differ and the mark sits in the last row, so swapped axes would show.
    sprite.at(3, 31) = 200;
    const std::vector<std::uint8_t> block = assets::spriteBlock(sprite);
    ASSERT_EQ(block.size(), 644u);
    // Both sizes are 16-bit words, low byte first; the width is stored as 20 * 8 = 160.
    EXPECT_EQ(block[0] | block[1] << 8, 160);  // width x 8
    EXPECT_EQ(block[2] | block[3] << 8, 32);
    // Goes through the whole file form and back, so the width must return as 20 and not as the
    // stored 160.
    const assets::Image back =
        assets::imageFromBlock(assets::parseImageFile(assets::blockFile(sprite)).data);
    EXPECT_EQ(back.width, 20);
    EXPECT_EQ(back.pixels, sprite.pixels);
}

}  // namespace
