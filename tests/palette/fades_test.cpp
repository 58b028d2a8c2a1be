/*
 * Checks fading, bleaching and the blue shade bands through the DAC, the colour tables and the
 * simulated time. FADEOUT records the colours in the caller's tables as it lowers them, and FADEIN
 * climbs towards those in PALMEM, so a test fades out first or fills PALMEM itself. BLEACH works
 * on kernel.PALMEM instead, a different table from the fixture's member of the same name. Times
 * are counted in whole table accesses and DELAY 5 waits, so a changed number of reads, writes or
 * steps fails a test even when the colours come out right.
 */
#include <gtest/gtest.h>

#include "game/core/timing.h"
#include "game/palette/fades.h"
#include "game/palette/palette_store.h"
#include "platform/dos/errors.h"
#include "platform/machine/cost.h"
#include "tests/palette/palette_test_support.h"
#include "tests/support/case_name.h"

namespace {

using palette_test::dacEntry;
using palette_test::Rgb;
using palette_test::tableEntry;
using palette_test::testColour;

// A calibrated machine showing the test palette, with the caller's pair of tables.
class Fade : public palette_test::PaletteFixture {
protected:
    Fade() : PaletteFixture(false) {
        delay5Ns = timeOf([&] { game::DELAY(kernel, 5); });
    }
    void fadeOut(int keep, int start, int end, const char* exit = "") {
        game::FADEOUT(kernel, keep, start, end, RGBPAL, PALMEM, exit);
    }
    void fadeIn(int keep, int start, int end, const char* exit = "") {
        game::FADEIN(kernel, keep, start, end, RGBPAL, PALMEM, exit);
    }
    // One write (or read) of the whole table: an index write and 768 levels.
    static constexpr std::int64_t tableAccessNs = 769 * platform::cost::dacPortNs;

    // After a step of FADEOUT, RGBPAL holds the lowered colours and PALMEM those from before the
    // fade, which FADEIN needs as its targets.
    game::PaletteTable RGBPAL{};
    game::PaletteTable PALMEM{};
    std::int64_t delay5Ns = 0;
};

TEST_F(Fade, OutThenInRestoresEveryEntryExactly) {
    fadeOut(0, 0, 255);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(dacEntry(m.pc, i), (Rgb{})) << "entry " << i;
        ASSERT_EQ(tableEntry(PALMEM, i), testColour(i)) << "entry " << i;
    }
    // Relies on the PALMEM that the fade out has just filled; with the zeroed table of a new
    // fixture there would be nothing to climb to.
    fadeIn(0, 0, 255);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(dacEntry(m.pc, i), testColour(i)) << "entry " << i;
}

TEST_F(Fade, OutWithExitYTakesOneStepAndRemembersTheColoursBeforeIt) {
    for (int i = 0; i < 256; ++i) PALMEM[static_cast<std::size_t>(i)].GREY = 77;
    const std::int64_t took = timeOf([&] { fadeOut(0, 0, 255, "y"); });
    for (int i = 0; i < 256; ++i) {
        const Rgb c = testColour(i);
        // A level already at 0 stays there instead of wrapping round.
        const Rgb stepped{std::max(c.red - 1, 0), std::max(c.green - 1, 0),
                          std::max(c.blue - 1, 0)};
        ASSERT_EQ(dacEntry(m.pc, i), stepped) << "entry " << i;
        ASSERT_EQ(tableEntry(RGBPAL, i), stepped) << "entry " << i;
        ASSERT_EQ(tableEntry(PALMEM, i), c) << "entry " << i;
        ASSERT_EQ(PALMEM[static_cast<std::size_t>(i)].GREY, 77);  // GREY is not touched
    }
    EXPECT_EQ(took, 3 * tableAccessNs + delay5Ns);  // two reads, one write, one wait
}

// From black, FADEIN's first step cannot raise anything (63 - T is never below 0).
TEST_F(Fade, InWithExitYOnlyRewritesTheRangeAndWaitsOnce) {
    fadeOut(0, 0, 255);
    const std::int64_t took = timeOf([&] { fadeIn(0, 0, 255, "y"); });
    for (int i = 0; i < 256; ++i) ASSERT_EQ(dacEntry(m.pc, i), (Rgb{})) << "entry " << i;
    EXPECT_EQ(took, 2 * tableAccessNs + delay5Ns);
}

struct KeepCase {
    int keep;
    bool red, green, blue;  // the channels that move
};

class FadeKeepColor : public Fade, public testing::WithParamInterface<KeepCase> {};

TEST_P(FadeKeepColor, MovesOnlyTheSelectedChannels) {
    const KeepCase& k = GetParam();
    const std::int64_t took = timeOf([&] { fadeOut(k.keep, 0, 255); });
    for (int i = 0; i < 256; ++i) {
        const Rgb c = testColour(i);
        ASSERT_EQ(dacEntry(m.pc, i),
                  (Rgb{k.red ? 0 : c.red, k.green ? 0 : c.green, k.blue ? 0 : c.blue}))
            << "KEEPCOLOR " << k.keep << ", entry " << i;
    }
    // Levels go up to 63, so 64 steps empty the brightest one with a step to spare. The two reads
    // are paid once, the write and the wait at every step, even when KEEPCOLOR lets no channel
    // move.
    EXPECT_EQ(took, 2 * tableAccessNs + 64 * (tableAccessNs + delay5Ns));  // always 64 steps
    fadeIn(k.keep, 0, 255);
    // Channels that were held back already stand at their targets, so fading in with the same
    // KEEPCOLOR brings back the whole palette.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(dacEntry(m.pc, i), testColour(i)) << "entry " << i;
}

// 0 moves all three channels, 1 to 3 each hold one back, and 4 to 6 each move a single one. 9 and
// -1 stand for values outside that range, which move none.
INSTANTIATE_TEST_SUITE_P(
    Channels, FadeKeepColor,
    testing::Values(KeepCase{0, true, true, true}, KeepCase{1, false, true, true},
                    KeepCase{2, true, false, true}, KeepCase{3, true, true, false},
                    KeepCase{4, false, false, true}, KeepCase{5, false, true, false},
                    KeepCase{6, true, false, false}, KeepCase{9, false, false, false},
                    KeepCase{-1, false, false, false}),
    [](const auto& info) { return "keep_" + case_name::number(info.param.keep); });

TEST_F(Fade, TouchesOnlyItsRange) {
    // Both ends belong to the range, so entries 10 to 20 are 11 in all.
    fadeOut(0, 10, 20);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(dacEntry(m.pc, i), i >= 10 && i <= 20 ? Rgb{} : testColour(i)) << "entry " << i;
    fadeIn(0, 10, 20);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(dacEntry(m.pc, i), testColour(i)) << "entry " << i;
}

TEST_F(Fade, AReversedRangeChangesNothing) {
    // Different fills for the two tables show that a reversed range does not even read the palette
    // into them.
    RGBPAL.fill({5, 5, 5, 5});
    PALMEM.fill({6, 6, 6, 6});
    fadeOut(0, 20, 10);
    fadeIn(0, 20, 10);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(dacEntry(m.pc, i), testColour(i));
        ASSERT_EQ(tableEntry(RGBPAL, i), (Rgb{5, 5, 5}));
        ASSERT_EQ(tableEntry(PALMEM, i), (Rgb{6, 6, 6}));
    }
}

TEST_F(Fade, ARangeLeavingTheTableIsSubscriptOutOfRange) {
    // The table runs from 0 to 255. The first range starts inside and ends one past it, the second
    // starts one before it.
    for (const auto& [start, end] : {std::pair{250, 256}, std::pair{-1, 5}}) {
        // Copies, as clang 14 cannot capture structured bindings in a lambda.
        EXPECT_EQ(testing_pc::errorOf([&, from = start, to = end] { fadeOut(0, from, to); }),
                  platform::err::SubscriptOutOfRange)
            << start << ".." << end;
    }
}

// FADEIN only raises: a level above its target stays, one below climbs to it and stops.
TEST_F(Fade, InOnlyRaises) {
    game::WRITE_PAL(m.pc, 40, 10, 0, 7);
    // Red stands at 40, above its target of 30, and stays; green climbs from 10 to 20 and blue
    // from 0 to the full 63.
    PALMEM[7] = {30, 20, 63, 0};
    fadeIn(0, 7, 7);
    EXPECT_EQ(dacEntry(m.pc, 7), (Rgb{40, 20, 63}));
}

TEST_F(Fade, BleachTurnsEveryEntryToItsGreyThroughTheTint) {
    // A pure red with an easily checked grey: (63 + 0 + 0) / 3 = 21.
    game::WRITE_PAL(m.pc, 63, 0, 0, 0);
    game::BLEACH(kernel, "gray");
    EXPECT_EQ(dacEntry(m.pc, 0), (Rgb{21, 21, 21}));
    for (int i = 1; i < 256; ++i) {
        const Rgb c = testColour(i);
        const int grey = (c.red + c.green + c.blue) / 3;
        ASSERT_EQ(dacEntry(m.pc, i), (Rgb{grey, grey, grey})) << "entry " << i;
        ASSERT_EQ(kernel.PALMEM[static_cast<std::size_t>(i)].GREY, grey);
    }
    EXPECT_EQ(kernel.PALMEM[0].GREY, 21);
}

TEST_F(Fade, BleachRedKeepsOnlyTheRedChannel) {
    game::BLEACH(kernel, "red");
    for (int i = 0; i < 256; ++i) {
        const Rgb c = testColour(i);
        // The red channel receives the grey, not the entry's own red level: a colour of 63, 0, 0
        // would become 21, 0, 0.
        ASSERT_EQ(dacEntry(m.pc, i), (Rgb{(c.red + c.green + c.blue) / 3, 0, 0})) << "entry " << i;
    }
}

TEST_F(Fade, BleachWithAnUnknownTintComputesTheGreysButWritesNothing) {
    // The tint is matched with its letter case, so "Gray" is unknown although "gray" works. The
    // greys replace the colours in the kernel's table while the DAC keeps its palette.
    const std::int64_t took = timeOf([&] { game::BLEACH(kernel, "Gray"); });
    for (int i = 0; i < 256; ++i) {
        const Rgb c = testColour(i);
        const int grey = (c.red + c.green + c.blue) / 3;
        ASSERT_EQ(dacEntry(m.pc, i), c) << "entry " << i;
        ASSERT_EQ(tableEntry(kernel.PALMEM, i), (Rgb{grey, grey, grey})) << "entry " << i;
    }
    // BLEACH reads entry by entry, with an index write and three levels for each: 1024 accesses,
    // against 769 when a fade reads the whole table in one run.
    EXPECT_EQ(took, 256 * 4 * platform::cost::dacPortNs);  // the reads only
}

struct ShadeCase {
    int blue, entry;
};

class Blueshade : public testing::TestWithParam<ShadeCase> {};

TEST_P(Blueshade, MapsBandsOfFiveLevelsTo158Down146) {
    EXPECT_EQ(game::BLUESHADE(static_cast<std::int16_t>(GetParam().blue)), GetParam().entry)
        << GetParam().blue;
}

// From 1 to 64 the cases fit 158 - (blue - 1) / 5 in whole numbers: 30 gives 158 - 5 = 153, and 61
// gives 158 - 12 = 146. The cases at zero and below also give 158, so the first band takes in
// level 0 as a sixth level. From 65 on the result is 0, outside the band colours.
INSTANTIATE_TEST_SUITE_P(Bands, Blueshade,
                         testing::Values(ShadeCase{-3, 158}, ShadeCase{0, 158}, ShadeCase{5, 158},
                                         ShadeCase{6, 157}, ShadeCase{10, 157}, ShadeCase{11, 156},
                                         ShadeCase{30, 153}, ShadeCase{31, 152}, ShadeCase{56, 147},
                                         ShadeCase{60, 147}, ShadeCase{61, 146}, ShadeCase{64, 146},
                                         ShadeCase{65, 0}, ShadeCase{1000, 0}),
                         [](const auto& info) {
                             // A test name cannot contain the minus sign of -3, so the value goes
                             // through case_name::number.
                             return "blue_" + case_name::number(info.param.blue);
                         });

}  // namespace
