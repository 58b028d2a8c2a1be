// The bar's background is the darkest entry by 307 red + 604 green + 113 blue: pairs of
// entries whose brightness differs by less than one step of any weight tell each weight apart.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "player/overlay.h"
#include "tests/support/case_name.h"

namespace {

struct Levels {
    std::uint8_t red, green, blue;
};

struct WeightCase {
    const char* name;
    Levels darker, brighter;  // by a hair
};

class ColourWeights : public testing::TestWithParam<WeightCase> {};

TEST_P(ColourWeights, TheDarkerByAHairIsTheBackground) {
    std::array<std::uint8_t, 768> levels;
    levels.fill(63);
    const auto put = [&](int index, Levels l) {
        levels[index * 3] = l.red;
        levels[index * 3 + 1] = l.green;
        levels[index * 3 + 2] = l.blue;
    };
    put(1, GetParam().brighter);  // first, so only the weights can put the other before it
    put(2, GetParam().darker);
    EXPECT_EQ(player::chooseColours(levels).background, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Brightness, ColourWeights,
    testing::Values(WeightCase{"red 6 under green 1 blue 11", {6, 0, 0}, {0, 1, 11}},
                    WeightCase{"blue 19 under red 7", {0, 0, 19}, {7, 0, 0}},
                    WeightCase{"green 5 under red 8 blue 5", {0, 5, 0}, {8, 0, 5}},
                    WeightCase{"red 15 blue 2 under green 8", {15, 0, 2}, {0, 8, 0}},
                    WeightCase{"blue 8 under red 1 green 1", {0, 0, 8}, {1, 1, 0}},
                    WeightCase{"red 3 green 2 under blue 19", {3, 2, 0}, {0, 0, 19}}),
    [](const auto& info) { return case_name::fromText(info.param.name); });

}  // namespace
