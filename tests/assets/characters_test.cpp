// The characters' sprites and the speakers' portraits, read back from the compiled game folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/compiler/image.h"
#include "tests/assets/assets_test.h"

namespace {

using assets_test::compiledTree;
using assets_test::readBytes;

assets::Image loadBlock(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBytes(compiledTree().game() / path);
    const assets::ImageFileParts parts = assets::parseImageFile(bytes);
    if (!parts.valid) return {};
    return assets::imageFromBlock(parts.data);
}

std::vector<std::string> playerFrames(char direction) {
    const std::string d(1, direction);
    std::vector<std::string> names{"zoams" + d, "zoams" + d + "2"};
    for (int n = 1; n <= 5; ++n) names.push_back("zoam" + d + std::to_string(n));
    return names;
}

std::vector<std::string> characterSprites() {
    std::vector<std::string> names;
    for (char d : {'d', 'l', 'r', 'u'})
        for (const std::string& name : playerFrames(d)) names.push_back(name);
    for (int k = 1; k <= 7; ++k) names.push_back("zoamx" + std::to_string(k));
    for (int k = 1; k <= 5; ++k) names.push_back("npc" + std::to_string(k));
    names.push_back("npc1b");
    return names;
}

bool isInk(std::uint8_t index) {
    return index == 32 || index == 33 || index == 34 || index == 250;
}

// The figure's rows: first and last row holding a pixel that a transparent put draws.
std::pair<int, int> filledRows(const assets::Image& image) {
    int top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) != 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}

// Characters are put at 20 x X, 20 x Y - 12: their square is the lowest 20 rows, and they
// are seen through index 0. The middle frames of the transformation are squashed on purpose.
TEST(Characters, EverySpriteIsAFigureStandingOnItsSquare) {
    for (const std::string& name : characterSprites()) {
        const assets::Image image = loadBlock("sprites/" + name + ".til");
        ASSERT_EQ(image.width, 20) << name;
        ASSERT_EQ(image.height, 32) << name;
        const auto [top, bottom] = filledRows(image);
        EXPECT_GE(bottom, 29) << name << " floats above the square";
        const bool squashed =
            name.size() == 6 && name.rfind("zoamx", 0) == 0 && name[5] >= '2' && name[5] <= '6';
        if (!squashed) {
            EXPECT_LE(top, 8) << name << " does not reach above the square";
        }
        for (int x : {0, 19})
            for (int y : {0, 31})
                EXPECT_EQ(image.at(x, y), 0) << name << " corner " << x << "," << y;
    }
}

// zoam is seen over grass, paths and floors: wherever his figure meets the background the
// pixel must be ink, or he melts into the ground.
TEST(Characters, PlayerFiguresAreRingedWithInk) {
    std::vector<std::string> names;
    for (char d : {'d', 'l', 'r', 'u'})
        for (const std::string& name : playerFrames(d)) names.push_back(name);
    for (int k = 1; k <= 7; ++k) names.push_back("zoamx" + std::to_string(k));
    for (const std::string& name : names) {
        const assets::Image image = loadBlock("sprites/" + name + ".til");
        ASSERT_EQ(image.width, 20) << name;
        int edge = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                if (image.at(x, y) == 0) continue;
                const bool bordersBackground = x == 0 || y == 0 || x == image.width - 1 ||
                                               y == image.height - 1 || image.at(x - 1, y) == 0 ||
                                               image.at(x + 1, y) == 0 || image.at(x, y - 1) == 0 ||
                                               image.at(x, y + 1) == 0;
                if (!bordersBackground) continue;
                ++edge;
                EXPECT_TRUE(isInk(image.at(x, y)))
                    << name << " (" << x << ", " << y << ") is " << int(image.at(x, y));
            }
        EXPECT_GT(edge, 40) << name;
    }
}

bool samePicture(const assets::Image& a, const assets::Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Frames shown one after another must differ, or the animation stands still.
TEST(Characters, AnimationFramesAreDistinctPictures) {
    std::vector<std::vector<std::string>> series;
    for (char d : {'d', 'l', 'r', 'u'}) series.push_back(playerFrames(d));
    series.push_back({"zoamx2", "zoamx3", "zoamx4", "zoamx5", "zoamx6", "zoamx7"});
    series.push_back({"npc1", "npc1b"});
    for (const auto& names : series) {
        std::vector<assets::Image> frames;
        for (const std::string& name : names)
            frames.push_back(loadBlock("sprites/" + name + ".til"));
        for (std::size_t i = 0; i < frames.size(); ++i)
            for (std::size_t j = i + 1; j < frames.size(); ++j)
                EXPECT_FALSE(samePicture(frames[i], frames[j])) << names[i] << " = " << names[j];
    }
}

// Each portrait frame is drawn opaque over the one before: a smaller frame would leave parts
// of the last one in the portrait box.
TEST(Portraits, EveryFrameFillsTheBoxAndAlternatingFramesDiffer) {
    struct Speaker {
        const char* name;
        int frames;
        std::vector<std::pair<int, int>> alternating;  // frames the dialogue box switches between
    };
    const std::vector<Speaker> speakers{
        {"zoam", 11, {{1, 2}, {1, 3}, {4, 5}, {5, 6}, {7, 8}, {9, 10}, {10, 11}}},
        {"zorvan", 3, {{1, 2}, {1, 3}}},
    };
    for (const Speaker& speaker : speakers) {
        std::vector<assets::Image> frames(1);
        for (int k = 1; k <= speaker.frames; ++k) {
            const std::string path =
                "pics/" + std::string(speaker.name) + std::to_string(k) + ".pic";
            frames.push_back(loadBlock(path));
            EXPECT_EQ(frames.back().width, 61) << path;
            EXPECT_EQ(frames.back().height, 61) << path;
        }
        for (const auto& [a, b] : speaker.alternating)
            EXPECT_FALSE(samePicture(frames[a], frames[b])) << speaker.name << " " << a << " " << b;
    }
}

}  // namespace
