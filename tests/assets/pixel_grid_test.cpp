// The pixel-grid source format that glyphs, sprites, tiles and portraits are written in.
#include <gtest/gtest.h>

#include "assets/compiler/pixel_grid.h"

namespace {

TEST(PixelGrid, FramesFollowOneAnotherAndLegendsChangeBetweenThem) {
    // The first '#' in the legend is a key and the one after 16 opens a comment; the CRLF endings
    // must not count as pixels. The second legend line changes '#' alone, so it gives 16 in frame
    // one and 255 in frame two.
    const assets::GridFile grid = assets::parseGrid(assets::sourceFromString(
        "# two frames\r\n"
        "palette: load\r\n"
        "legend: . = 0, # = 16  # '#' stands for an index here, then a comment follows\r\n"
        "frame one\r\n"
        ".#\r\n"
        "#.\r\n"
        "legend: # = 255\r\n"
        "frame two\r\n"
        "##\r\n",
        "grid.txt"));
    EXPECT_EQ(grid.palette, "load");
    ASSERT_EQ(grid.frames.size(), 2u);
    EXPECT_EQ(grid.frames[0].name, "one");
    EXPECT_EQ(grid.frames[0].where.line, 4);
    EXPECT_EQ(grid.frames[0].image.pixels, (std::vector<std::uint8_t>{0, 16, 16, 0}));
    EXPECT_EQ(grid.frames[1].image.width, 2);
    EXPECT_EQ(grid.frames[1].image.height, 1);
    EXPECT_EQ(grid.frames[1].image.pixels, (std::vector<std::uint8_t>{255, 255}));
}

TEST(PixelGrid, FormattedFrameReadsBackAsTheSamePicture) {
    assets::Image image(3, 2);
    image.pixels = {0, 31, 146, 146, 31, 0};
    const std::map<char, std::uint8_t> legend{{'.', 0}, {'w', 31}, {'b', 146}};
    // This legend line must list the same pairs as the map: the formatter is given the map, the
    // reader only the text.
    const std::string text =
        "legend: . = 0, w = 31, b = 146\n" + assets::formatGridFrame("pic", image, legend);
    const assets::GridFile grid = assets::parseGrid(assets::sourceFromString(text, "pic.txt"));
    ASSERT_EQ(grid.frames.size(), 1u);
    EXPECT_EQ(grid.frames[0].image.pixels, image.pixels);
}

}  // namespace
