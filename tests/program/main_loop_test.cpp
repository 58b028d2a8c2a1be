// The main loop's idle count: the resting character is redrawn after exactly SPEED x 250
// passes and again after SPEED x 500 (outdoors in its other standing picture), when the count
// starts over; keys without an action are read and change nothing.
#include <gtest/gtest.h>

#include <string>

#include "game/core/main_program.h"
#include "platform/dos/errors.h"
#include "tests/support/case_name.h"
#include "tests/world/world_fixture.h"

namespace {

using world_test::World;

constexpr std::uint8_t marker = 7;           // painted on the screen before the passes
constexpr std::uint8_t secondStanding = 95;  // ZOAMSD2; ZOAMSD is the fixture's 220

struct IdleCase {
    const char* location;
    int speed;
};

class IdleCount : public testing::TestWithParam<IdleCase> {
protected:
    IdleCount() {
        world.setMap(16, 10, 0);
        world.placePlayer(5, 6);
        world_test::fillBlock(world.state.ZOAMSD2, 20, 32, secondStanding);
        world.state.LOC = GetParam().location;
        world.state.FACE = "d";
        world.state.PRESENT = "n";
        world.state.SPEED = static_cast<std::int16_t>(GetParam().speed);
        world.state.ANIMATE = 0;
    }
    void paint() { std::fill_n(world.pc.video().vram(), 64000, marker); }
    // The colour the screen shows where the resting character stands.
    std::uint8_t character() { return world.screenAt(world.state.PUTX + 5, world.state.PUTY + 5); }
    void passes(int n) {
        for (int i = 0; i < n; ++i) game::mainLoopPass(world.state);
    }

    World world;
};

TEST_P(IdleCount, RedrawsAfterExactlyTheCountedPasses) {
    const int first = 250 * GetParam().speed, second = 500 * GetParam().speed;
    const bool outdoors = std::string(GetParam().location) == "tavro";
    paint();
    passes(first - 1);
    EXPECT_EQ(character(), marker) << "redrawn before pass " << first;
    passes(1);
    EXPECT_EQ(character(), world_test::standingColour[0]) << "not redrawn at pass " << first;
    EXPECT_EQ(world.state.ANIMATE, first);

    paint();
    passes(second - first - 1);
    EXPECT_EQ(character(), marker) << "redrawn before pass " << second;
    passes(1);
    EXPECT_EQ(character(), outdoors ? secondStanding : world_test::standingColour[0])
        << "not redrawn at pass " << second;
    EXPECT_EQ(world.state.ANIMATE, 0) << "the count starts over";

    paint();
    passes(first - 1);
    EXPECT_EQ(character(), marker) << "the second cycle came early";
    passes(1);
    EXPECT_EQ(character(), world_test::standingColour[0]);
}

INSTANTIATE_TEST_SUITE_P(Passes, IdleCount,
                         testing::Values(IdleCase{"tavro", 1}, IdleCase{"tavro", 3},
                                         IdleCase{"house_n", 1}, IdleCase{"house_n", 2}),
                         [](const auto& info) {
                             return case_name::fromText(info.param.location) + "_delay_" +
                                    std::to_string(info.param.speed);
                         });

// Letters and other keys without an action are taken from the buffer and only counted.
TEST(MainLoop, KeysWithoutAnActionAreReadAndOnlyCounted) {
    World world;
    world.setMap(16, 10, 0);
    world.placePlayer(5, 6);
    world.state.SPEED = 5;
    world.state.ANIMATE = 0;
    std::fill_n(world.pc.video().vram(), 64000, marker);
    const platform::BiosKey keys[] = {{'a', 0x1E}, {'x', 0x2D}, {'\r', 0x1C},
                                      {0, 0x47},   {0, 0x3B},   {'p', 0x19}};
    for (const platform::BiosKey& key : keys) {
        world.pc.keyboard().push(key);
        game::mainLoopPass(world.state);
        EXPECT_FALSE(world.keysWaiting()) << int(key.ascii) << "/" << int(key.scan);
    }
    EXPECT_EQ(world.state.ANIMATE, 6);
    EXPECT_EQ(world.state.MAPX, 5);
    EXPECT_EQ(world.state.MAPY, 6);
    EXPECT_EQ(world.screenAt(0, 0), marker);
    EXPECT_EQ(world.screenAt(319, 199), marker);
}

// SPEED x 500 must fit a 16-bit integer: 65 is the largest delay factor the loop takes.
TEST(MainLoop, TheLargestDelayFactorIs65) {
    for (const int speed : {65, 66}) {
        World world;
        world.setMap(16, 10, 0);
        world.placePlayer(5, 6);
        world.state.SPEED = static_cast<std::int16_t>(speed);
        EXPECT_EQ(testing_pc::errorOf([&] { game::mainLoopPass(world.state); }),
                  speed == 65 ? 0 : platform::err::Overflow)
            << speed;
    }
}

}  // namespace
