// BIOS keys as the player reads them, and the tick clock on machine time.
#include <gtest/gtest.h>

#include "player/keys.h"
#include "player_support.h"

using namespace player_test;

namespace {

TEST(KeyReader, ExtendedKeysGiveZeroThenTheScanCodeAndLettersComeUpperCase) {
    platform::Pc pc(playerOptions());
    player::KeyReader keys(pc);
    for (const platform::BiosKey key : {platform::BiosKey{0, 0x48}, platform::BiosKey{'p', 0x19},
                                        platform::BiosKey{0, 0}, platform::BiosKey{'+', 0x0D}})
        pc.keyboard().push(key);
    std::vector<int> read;
    while (keys.waiting()) read.push_back(keys.read());
    // 0x48 is the code of 'H', so the first key reads as 0 and 'H'; the key with both bytes zero
    // reads as a single 3, with no scan code after it.
    EXPECT_EQ(read, (std::vector<int>{0, 'H', 'P', 3, '+'}));
    pc.keyboard().push({0, 0x50});
    keys.read();
    EXPECT_TRUE(keys.waiting()) << "the scan code is still to come";
    // Draining has to drop a half-read key too, or the next read would give its scan code 0x50 as
    // a typed 'P'.
    keys.drain();
    EXPECT_FALSE(keys.waiting());
}

TEST(TickClock, CountsOnMachineTimeAndStartingTwiceDoesNothing) {
    platform::Pc pc(playerOptions());
    player::TickClock clock(pc);
    clock.start();
    pc.clock().wait(500'000'000);
    EXPECT_EQ(clock.count(), 512u);
    // The clock has counted 512 ticks by now; a second start that began afresh would lose them and
    // read 0.
    clock.start();
    EXPECT_EQ(clock.count(), 512u);
    clock.reset();
    pc.clock().wait(1'000'000'000);
    EXPECT_EQ(clock.count(), 1024u);
    clock.stop();
    clock.stop();
    EXPECT_FALSE(clock.running());
}

}  // namespace
