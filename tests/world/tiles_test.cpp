// The tile classes and the index conversion of tile numbers.
#include <gtest/gtest.h>

#include <set>

#include "game/world/tiles.h"
#include "platform/dos/errors.h"
#include "world_fixture.h"

namespace {

using testing_pc::errorOf;

// Both ends are included: range(23, 27) holds five numbers.
std::set<int> range(int first, int last) {
    std::set<int> s;
    for (int n = first; n <= last; ++n) s.insert(n);
    return s;
}

std::set<int> join(std::initializer_list<std::set<int>> parts) {
    std::set<int> s;
    for (const auto& p : parts) s.insert(p.begin(), p.end());
    return s;
}

// Each class is checked against its full list, so a number too many fails as well as one too few.
TEST(TileClasses, HoldExactlyTheirNumbers) {
    const struct {
        const char* name;
        bool (*test)(float);
        std::set<int> members;
    } classes[] = {
        {"foliage", game::isFoliage, {1}},
        {"solid", game::isSolid,
         join({{3, 9, 11, 14, 15, 17, 18},
               range(23, 27),
               range(29, 32),
               range(38, 44),
               range(49, 51),
               range(53, 61),
               {63, 64}})},
        {"bed", game::isBed, {28}},
        {"foreground", game::isForeground, {12, 13, 21, 22, 28, 34, 35, 36, 37, 62}},
        {"animated", game::isAnimated, {52, 54, 56, 58, 59, 60, 61}},
        {"fireplace", game::isFireplace, {54, 56}},
    };
    for (const auto& c : classes) {
        // The loop runs past both ends of the tile slots, 0..72, to cover the empty square -1 and
        // numbers without a tile.
        for (int n = -2; n <= 80; ++n)
            EXPECT_EQ(c.test(static_cast<float>(n)), c.members.count(n) == 1) << c.name << " " << n;
        // Class tests compare the exact value: 28.5 is no bed, although as a subscript it would
        // round to 28.
        for (int n : c.members) EXPECT_FALSE(c.test(n + 0.5f)) << c.name << " " << n << ".5";
    }
    EXPECT_FALSE(game::isSolid(1e30f));
    EXPECT_FALSE(game::isForeground(-1e30f));
}

TEST(TileClasses, TheBedIsNotSolid) {
    EXPECT_FALSE(game::isSolid(28));
}

// Ties go to the even neighbour, so 2.5 goes down and 3.5 goes up. NaN needs its own case because
// it compares false with both limits of a range.
TEST(Subscript, RoundsHalfToEvenAndRefusesWhatNoArrayHolds) {
    EXPECT_EQ(game::subscript(2.5), 2);
    EXPECT_EQ(game::subscript(3.5), 4);
    EXPECT_EQ(game::subscript(-1.4), -1);
    EXPECT_EQ(errorOf([] { game::subscript(40000); }), platform::err::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([] { game::subscript(std::numeric_limits<double>::quiet_NaN()); }),
              platform::err::SubscriptOutOfRange);
}

// Comparing data() pointers proves that the very slot is returned, not a block with equal pixels.
// The empty square's -1 is refused here, so a caller has to skip it first.
TEST(TileFrame, IsTheTilesSlotOrItsExtraFrame) {
    world_test::World world;
    const auto& state = world.state;
    EXPECT_EQ(game::tileFrame(state, 72.5f, 0).data(), state.TILES[72].data())
        << "72.5 rounds to 72";
    EXPECT_EQ(game::tileFrame(state, 59, 2).data(), state.WRC.data());
    EXPECT_EQ(game::tileFrame(state, 61, 1).data(), state.WDB.data());
    EXPECT_EQ(game::tileFrame(state, 53, 1).data(), state.TILES[53].data()) << "not animated";
    EXPECT_EQ(errorOf([&] { game::tileFrame(state, 73, 0); }), platform::err::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { game::tileFrame(state, -1, 0); }), platform::err::SubscriptOutOfRange);
}

}  // namespace
