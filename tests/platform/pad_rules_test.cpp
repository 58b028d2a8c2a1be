// The controller rules both the window and the web page follow: the stick's press and release
// points with its hold near a diagonal, the triggers' two points, and a held key's repeats.
#include "platform/backends/pad_rules.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using D = StickDirection;

struct StickCase {
    D held;
    int x, y;
    D expected;
};

TEST(PadRules, StickGivesOneDirectionWithHysteresis) {
    const StickCase cases[] = {
        {D::None, 0, 0, D::None},
        {D::None, stickPressAt - 1, 0, D::None},  // the dead zone
        {D::None, stickPressAt, 0, D::Right},
        {D::None, 0, -stickPressAt, D::Up},
        {D::None, -20000, 20000, D::Down},        // a diagonal: the vertical axis wins
        {D::Right, stickReleaseAt, 0, D::Right},  // held until back within a third
        {D::Right, stickReleaseAt - 1, 0, D::None},
        {D::Right, 14000, 30000, D::Down},   // pushed across more than twice as far
        {D::Right, 20000, 20000, D::Right},  // near the diagonal it stays
        {D::Up, 0, 20000, D::Down},          // straight over to the other side
    };
    for (const StickCase& c : cases)
        EXPECT_EQ(stickDirection(c.held, c.x, c.y), c.expected)
            << "held " << static_cast<int>(c.held) << " at " << c.x << "," << c.y;
    EXPECT_EQ(arrowKey(D::Left), (BiosKey{0, 0x4B}));
}

TEST(PadRules, TriggersPressPastTwoThirdsAndLetGoWithinAThird) {
    EXPECT_FALSE(triggerPulled(false, triggerPressAt - 1));
    EXPECT_TRUE(triggerPulled(false, triggerPressAt));
    EXPECT_TRUE(triggerPulled(true, triggerReleaseAt));  // at rest some report half-way
    EXPECT_FALSE(triggerPulled(true, triggerReleaseAt - 1));
}

TEST(PadRules, HeldKeyRepeatsAfterTheDelayAtTheTypematicRate) {
    HeldPadKey held;
    held.press(0, 3, {0, 0x48}, 1000);
    EXPECT_EQ(held.due(1000 + padRepeatDelayMs - 1), 0);
    EXPECT_EQ(held.due(1000 + padRepeatDelayMs), 1);
    EXPECT_EQ(held.due(1000 + padRepeatDelayMs + padRepeatIntervalMs), 1);
    EXPECT_EQ(held.key(), (BiosKey{0, 0x48}));
    EXPECT_EQ(held.due(100'000), 16);  // a long stall: no more than the BIOS buffer holds
    held.letGo(1, 3);                  // another pad's button: still held
    EXPECT_GT(held.due(200'000), 0);
    held.letGo(0, 3);
    EXPECT_EQ(held.due(300'000), 0);
    held.press(2, 1, {0, 0x50}, 0);
    held.padGone(2);
    EXPECT_EQ(held.due(10'000), 0);
}

}  // namespace
}  // namespace platform
