// Keys typed during a step's first frame: the frame's poll takes one and the next frame starts
// by emptying the keyboard buffer, so the rest neither chain the step, nor reach the map
// drawing's check for Esc, nor wait for the main loop afterwards.
#include <gtest/gtest.h>

#include <string>

#include "game/world/movement.h"
#include "tests/support/case_name.h"
#include "world_fixture.h"

namespace {

using world_test::World;

struct BurstCase {
    const char* name;
    void (*move)(game::GameState&);
    int dx, dy;
    int squares;  // the squares one frame's map drawing covers
};

class StepKeys : public testing::TestWithParam<BurstCase> {};

TEST_P(StepKeys, ABurstDuringTheFirstFrameIsDiscarded) {
    const BurstCase& c = GetParam();
    // Twelve keys 30 ms into the step, during the first frame's wait; the second is Esc.
    std::string script = std::to_string(World::startNs / 1'000'000 + 30) + " key a Esc";
    for (int i = 0; i < 10; ++i) script += " a";
    World world(script + "\n");
    game::GameState& state = world.state;
    world.setMap(16, 10, 0);
    world.placePlayer(7, 5);
    state.PRESENT = "n";
    state.NX = state.NY = 40;

    std::int64_t elapsed = 0;
    try {
        elapsed = testing_pc::machineTimeOf(world.pc, [&] { c.move(state); });
    } catch (const world_test::QuitCalled&) {
        FAIL() << "the Esc typed during the first frame ended the game";
    }

    EXPECT_EQ(state.MAPX, 7 + c.dx);
    EXPECT_EQ(state.MAPY, 5 + c.dy);
    EXPECT_FALSE(world.keysWaiting());
    // Ten whole frames, as long as a step without keys.
    const std::int64_t frame =
        c.squares * platform::cost::mapSquareNs + world.delay25Ns + platform::cost::keyPollNs;
    EXPECT_EQ(elapsed, 10 * frame);
}

INSTANTIATE_TEST_SUITE_P(Directions, StepKeys,
                         testing::Values(BurstCase{"down", game::MOVEDOWN, 0, 1, 16 * 11},
                                         BurstCase{"up", game::MOVEUP, 0, -1, 16 * 11},
                                         BurstCase{"left", game::MOVELEFT, -1, 0, 17 * 10},
                                         BurstCase{"right", game::MOVERIGHT, 1, 0, 17 * 10}),
                         [](const auto& info) { return case_name::fromText(info.param.name); });

}  // namespace
