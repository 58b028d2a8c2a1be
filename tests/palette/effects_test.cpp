/*
 * Checks the ripple and shake effects by screen pixels, DAC and CRTC contents and simulated time.
 * The wave is tested on its own first: advanceRipple updates speed, phase and direction once a
 * row, and rippleColumn turns a row number and the phase into a drawing column. The RIPPLE test
 * replays these two functions to predict where the last sweep left each row, so a fault in them
 * should be looked for in the wave tests. Expected times are counted in port accesses and measured
 * DELAY calls, which ties the tests to the exact number of steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "game/core/timing.h"
#include "game/graphics/surface.h"
#include "game/palette/effects.h"
#include "platform/machine/cost.h"
#include "tests/palette/palette_test_support.h"
#include "tests/support/case_name.h"

namespace {

using palette_test::dacEntry;
using palette_test::Rgb;
using palette_test::tableEntry;

class Effect : public palette_test::PaletteFixture {
protected:
    Effect() : PaletteFixture(true) {}
};

// ---------------------------------------------------------------------------------------------
// The ripple's wave

TEST(RippleWave, SpeedRisesByHundredthsAndThePhaseGrowsByTheSpeed) {
    game::RippleWave wave;
    float phase = 0;
    for (int row = 1; row <= 10; ++row) {
        game::advanceRipple(wave);
        // The speeds 0.01, 0.02 and so on add up: after 10 rows the speed is 0.10 and the phase
        // 0.55.
        phase += 0.01f * static_cast<float>(row);
        EXPECT_NEAR(wave.II, 0.01 * row, 1e-5) << "row " << row;
        EXPECT_NEAR(wave.EI, phase, 1e-4) << "row " << row;
        EXPECT_EQ(wave.D, 'r');
    }
}

TEST(RippleWave, TurnsAbove0Point3AndStartsOverAtRestBelow0Point01) {
    game::RippleWave wave;
    int row = 0;
    while (wave.D == 'r') {
        game::advanceRipple(wave);
        ++row;
        // Bounds the loop, so that a wave that does not turn fails the test instead of hanging it.
        ASSERT_LT(row, 40);
    }
    // After 30 rows the speed is about 0.30 and has not passed the limit; row 31 brings it to 0.31
    // and turns the wave.
    EXPECT_GT(wave.II, 0.3f);
    EXPECT_NEAR(wave.II, 0.31, 1e-4);  // the 31st row turns it
    EXPECT_EQ(row, 31);

    float previous = wave.II;
    while (wave.D == 'l') {
        game::advanceRipple(wave);
        // The row that ends the fall sets speed and phase to zero instead of taking off another
        // 0.01. D no longer reads 'l' by then, so the step check is skipped for that row.
        if (wave.D == 'l') {
            EXPECT_NEAR(wave.II, previous - 0.01f, 1e-5);
        }
        previous = wave.II;
        ASSERT_LT(++row, 80);
    }
    EXPECT_EQ(wave.II, 0.0f);
    EXPECT_EQ(wave.EI, 0.0f);
    // The new cycle starts from phase zero, so speed and phase are equal again on its first row.
    game::advanceRipple(wave);
    EXPECT_NEAR(wave.II, 0.01, 1e-6);
    EXPECT_NEAR(wave.EI, 0.01, 1e-6);
}

struct ColumnCase {
    int sv;
    float ei;
    int column;
};

class RippleColumn : public testing::TestWithParam<ColumnCase> {};

TEST_P(RippleColumn, FollowsTheRoundedPhaseModuloTen) {
    EXPECT_EQ(game::rippleColumn(GetParam().sv, GetParam().ei), GetParam().column)
        << GetParam().sv << " + " << GetParam().ei;
}

// With m as the rounded sum modulo 10, these cases fit 2 + |m - 5|: 15 gives m = 5 and column 2,
// 10 gives m = 0 and column 7, and 8 + 3.2 rounds to 11, so m = 1 and column 6. Halves round to
// the even number.
INSTANTIATE_TEST_SUITE_P(Phases, RippleColumn,
                         testing::Values(ColumnCase{10, 0, 7}, ColumnCase{15, 0, 2},
                                         ColumnCase{199, 0, 6}, ColumnCase{8, 0.49f, 5},
                                         ColumnCase{8, 0.5f, 5},  // 8.5 rounds to 8
                                         ColumnCase{9, 0.5f, 7},  // 9.5 rounds to 10
                                         ColumnCase{8, 3.2f, 6}),
                         [](const auto& info) {
                             return "phase_" + std::to_string(info.param.sv) + "_plus_" +
                                    case_name::decimal(info.param.ei);
                         });

// ---------------------------------------------------------------------------------------------
// RIPPLE

TEST_F(Effect, RippleWavesTheRowsSidewaysAndEndsBlack) {
    const game::SurfaceView screen = game::screenView(m.pc);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            screen[static_cast<std::size_t>(y * 320 + x)] =
                static_cast<std::uint8_t>(x * 3 + y * 7);
    const std::vector<std::uint8_t> before(screen.begin(), screen.end());
    // Marker values: 99 is above the highest DAC level, 63, so a colour left unwritten would show,
    // and the 77 in GREY has to survive.
    for (auto& entry : kernel.PALMEM) entry = {99, 99, 99, 77};

    const std::int64_t delay1 = timeOf([&] { game::DELAY(kernel, 1); });
    const std::int64_t delay5 = timeOf([&] { game::DELAY(kernel, 5); });
    const std::int64_t took = timeOf([&] { game::RIPPLE(kernel); });

    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(dacEntry(m.pc, i), (Rgb{})) << "entry " << i;
        // The colours before the last of its 76 steps: already black after 75.
        ASSERT_EQ(tableEntry(kernel.PALMEM, i), (Rgb{})) << "entry " << i;
        ASSERT_EQ(kernel.PALMEM[static_cast<std::size_t>(i)].GREY, 77);
    }
    // One DELAY 1 a row, and every 80 rows a fade step: two table reads, a write and DELAY 5.
    const std::int64_t fadeStep = 3 * 769 * platform::cost::dacPortNs + delay5;
    // Rows 8 to 199 make 192 a sweep, and 2 * 16 sweeps make 6144 rows. That holds 76 whole groups
    // of 80, more than the 63 steps the brightest level needs to reach black.
    EXPECT_EQ(took, 2 * 16 * 192 * delay1 + 76 * fadeStep);

    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 8 * 320, screen.begin()))
        << "rows 0..7 are left";
    // Each row shows its strip where the wave put it on the last sweep.
    std::array<int, 200> lastColumn{};
    game::RippleWave wave;
    // The wave runs on from one sweep into the next, so all 32 are replayed although only the last
    // column of each row is kept.
    for (int sweep = 0; sweep < 32; ++sweep) {
        for (int y = 8; y < 200; ++y) {
            game::advanceRipple(wave);
            lastColumn[static_cast<std::size_t>(y)] = game::rippleColumn(y, wave.EI);
        }
    }
    int moved = 0;
    for (int y = 8; y < 200; ++y) {
        const int x = lastColumn[static_cast<std::size_t>(y)];
        // The strip is 310 pixels of the original picture from column 5 on. Comparing with the
        // original shows that the shifts of successive sweeps do not add up.
        const auto strip = before.begin() + y * 320 + 5;
        EXPECT_TRUE(std::equal(strip, strip + 310, screen.begin() + y * 320 + x))
            << "row " << y << " drawn at column " << x;
        // Counts the rows away from their home column 5, so that a wave that hardly moves the
        // picture cannot pass.
        moved += x != 5;
    }
    EXPECT_GT(moved, 100);
    // A strip drawn at column 2 to 7 covers 2 to 316 at most: the columns outside stay.
    for (int y = 8; y < 200; ++y)
        for (const int x : {0, 1, 317, 318, 319})
            ASSERT_EQ(screen[static_cast<std::size_t>(y * 320 + x)],
                      before[static_cast<std::size_t>(y * 320 + x)])
                << "(" << x << ", " << y << ")";
}

// ---------------------------------------------------------------------------------------------
// SHAKE

TEST_F(Effect, ShakeOfNoStepsWritesOnlyTheTwoSettings) {
    // Puts another value in register 8 first, so the 0 read back must come from SHAKE.
    m.pc.crtc().select(8);
    m.pc.crtc().write(0x55);
    const std::int64_t took = timeOf([&] { game::SHAKE(kernel, 0); });
    EXPECT_EQ(m.pc.crtc().reg(8), 0);
    EXPECT_EQ(m.pc.crtc().reg(9), 1);
    // Two registers at two port writes each: one selects the register, one sets its value.
    EXPECT_EQ(took, 4 * platform::cost::crtcPortNs);
}

TEST_F(Effect, ShakeTakesOneDelayAStepAndLeavesTheRegistersSet) {
    const std::int64_t delay1 = timeOf([&] { game::DELAY(kernel, 1); });
    const std::int64_t took = timeOf([&] { game::SHAKE(kernel, 300); });
    EXPECT_EQ(m.pc.crtc().reg(8), 0);
    EXPECT_EQ(m.pc.crtc().reg(9), 1);
    // Each step costs one select, one value and a DELAY 1. The last four accesses are the two
    // settings that are also written when there are no steps.
    EXPECT_EQ(took,
              300 * (2 * platform::cost::crtcPortNs + delay1) + 4 * platform::cost::crtcPortNs);
}

}  // namespace
