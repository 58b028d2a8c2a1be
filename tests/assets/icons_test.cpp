// The icon drawn from zoam's art: every size of the icon theme, the window's copy, and the
// pictures they are made of, pixel for pixel.
#include <gtest/gtest.h>
#include <png.h>

#include "assets/compiler/image.h"
#include "tests/assets/assets_test.h"

namespace {

using assets_test::compiledTree;
using assets_test::readBytes;
namespace fs = std::filesystem;

struct Rgba {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // r, g, b, a
    const std::uint8_t* at(int x, int y) const {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

Rgba readRgba(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgba picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) return Rgba{};
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return picture;
}

fs::path iconPath(int size) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    return compiledTree().icons() / name / "apps" / "tavro.png";
}

// The colour a palette index shows as, with full alpha.
std::array<std::uint8_t, 4> shown(int index) {
    const assets::Rgb level =
        compiledTree().palette("tavro")->entries[static_cast<std::size_t>(index)];
    return {assets::level8(level.r), assets::level8(level.g), assets::level8(level.b), 255};
}

std::array<std::uint8_t, 4> pixel(const Rgba& picture, int x, int y) {
    const std::uint8_t* p = picture.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// `large` is `small` with every pixel made `factor` x `factor`.
void expectScaled(const Rgba& small, const Rgba& large, int factor) {
    ASSERT_EQ(large.width, small.width * factor);
    for (int y = 0; y < large.height; ++y)
        for (int x = 0; x < large.width; ++x)
            ASSERT_EQ(pixel(large, x, y), pixel(small, x / factor, y / factor)) << x << "," << y;
}

TEST(Icons, EverySizeOfTheThemeAndTheWindowsCopy) {
    ASSERT_EQ(compiledTree().errorCount(), 0) << compiledTree().errors();
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const Rgba icon = readRgba(iconPath(size));
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
    }
    EXPECT_EQ(readBytes(compiledTree().game() / "icon.png"), readBytes(iconPath(64)));
}

TEST(Icons, TheLargeSizesAreThePortraitInTheGreyFrame) {
    const assets::Image* portrait = compiledTree().image("pics/zoam1.pic");
    ASSERT_NE(portrait, nullptr);
    const Rgba icon = readRgba(iconPath(64));
    ASSERT_EQ(icon.width, 64);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(pixel(icon, x + 2, y + 2), shown(portrait->at(x, y))) << x << "," << y;
    EXPECT_EQ(pixel(icon, 1, 0), shown(21));  // the frame's outer grey
    EXPECT_EQ(pixel(icon, 1, 1), shown(26));  // and its inner one
    EXPECT_EQ(icon.at(0, 0)[3], 0);           // the corners are cut off
    EXPECT_EQ(icon.at(63, 63)[3], 0);
    expectScaled(icon, readRgba(iconPath(128)), 2);
    expectScaled(icon, readRgba(iconPath(256)), 4);
}

TEST(Icons, TheSmallSizesAreTheSpriteWithItsTransparency) {
    const assets::Image* sprite = compiledTree().image("sprites/zoamsd.til");
    ASSERT_NE(sprite, nullptr);
    const Rgba head = readRgba(iconPath(16));
    ASSERT_EQ(head.width, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int index = sprite->at(x + 2, y);
            if (index == 0) {
                EXPECT_EQ(head.at(x, y)[3], 0) << x << "," << y;  // see-through, as in the game
                continue;
            }
            // Where the cut goes through the picture, the edge carries the sprite's dark ring.
            const bool cut = (x == 15 && sprite->at(x + 3, y) != 0) ||
                             (y == 15 && sprite->at(x + 2, y + 1) != 0);
            EXPECT_EQ(pixel(head, x, y), shown(cut ? 32 : index)) << x << "," << y;
        }
    expectScaled(head, readRgba(iconPath(32)), 2);

    const Rgba bust = readRgba(iconPath(48));
    ASSERT_EQ(bust.width, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(bust.at(x, y)[3], 0);  // centred: 40 pixels wide
    EXPECT_EQ(pixel(bust, 4 + 2 * 7, 2 * 1), shown(sprite->at(7, 1)));
}

}  // namespace
