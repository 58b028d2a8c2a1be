#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>

#include "../support/test_pc.h"
#include "game/core/timing.h"
#include "platform/dos/errors.h"
#include "tests/core/test_machine.h"
#include "tests/support/case_name.h"

namespace {

using kernel_test::Machine;
using testing_pc::errorOf;
using testing_pc::ScratchFolder;

constexpr double passNs = game::timerTickNs / game::loopPassesPerTick;

// Machine time a call of DELAY takes.
std::int64_t timeDelay(Machine& m, float msecs) {
    return testing_pc::machineTimeOf(m.pc, [&] { game::DELAY(m.kernel, msecs); });
}

// ---------------------------------------------------------------------------------------------
// DELAY

struct CalibrationCase {
    std::int64_t startNs;   // machine time of the first call
    std::uint32_t endTick;  // the calibration ends where this tick starts
};

class DelayCalibration : public testing::TestWithParam<CalibrationCase> {};

// The first call waits for a fresh tick and measures one whole tick; it ignores its argument.
TEST_P(DelayCalibration, EndsOneFullTickAfterTheNextTickEdge) {
    Machine m;
    m.pc.clock().waitUntil(GetParam().startNs);
    game::DELAY(m.kernel, 8000);
    EXPECT_EQ(m.pc.clock().nowNs(), m.pc.clock().tickStartNs(GetParam().endTick));
    EXPECT_EQ(m.kernel.delay.SYSFACT, game::loopPassesPerTick);
    EXPECT_EQ(m.kernel.delay.T2, 256.0f);
    EXPECT_EQ(m.kernel.delay.Z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(StartingPoints, DelayCalibration,
                         testing::Values(CalibrationCase{0, 2}, CalibrationCase{30'000'000, 2},
                                         CalibrationCase{60'000'000, 3}),
                         [](const auto& info) {
                             return "from_" + std::to_string(info.param.startNs) + "ns";
                         });

class CalibratedDelay : public testing::Test {
protected:
    void SetUp() override { game::DELAY(m.kernel, 1); }
    Machine m;
};

// A delay lasts MSECS x 54.9 / 54 ms (the calibrating tick over 54) to within one loop pass.
TEST_F(CalibratedDelay, LastsTheAskedTimeScaledByTheTickOver54) {
    for (const float msecs : {1.0f, 5.0f, 25.0f, 1000.0f, 8000.0f}) {
        const double expected = msecs * game::timerTickNs / 54.0;
        EXPECT_NEAR(static_cast<double>(timeDelay(m, msecs)), expected, passNs)
            << "DELAY " << msecs;
    }
}

TEST_F(CalibratedDelay, ZeroNegativeAndSubPassTimesReturnAtOnce) {
    for (const float msecs : {0.0f, -5.0f, 0.001f})
        EXPECT_EQ(timeDelay(m, msecs), 0) << "DELAY " << msecs;
}

TEST_F(CalibratedDelay, ACountBeyond32BitsIsAnOverflow) {
    EXPECT_EQ(errorOf([&] { game::DELAY(m.kernel, 1e6f); }), platform::err::Overflow);
}

// A key that arrives halfway through the measured tick ends the calibration there and is
// lost; every later delay is then shorter by the same proportion.
TEST(DelayKeys, AKeyDuringCalibrationIsConsumedAndShortensLaterDelays) {
    ScratchFolder folder;
    Machine m(testing_pc::scriptedOptions(folder, "82 key a\n", "keys.txt"));

    game::DELAY(m.kernel, 1);
    EXPECT_LT(m.pc.clock().nowNs(), m.pc.clock().tickStartNs(2));
    EXPECT_EQ(m.pc.keyboard().head(), m.pc.keyboard().tail());

    const double edge = static_cast<double>(m.pc.clock().tickStartNs(1));
    const double fraction = (82e6 - edge) / game::timerTickNs;
    const double sysfact = m.kernel.delay.SYSFACT;
    EXPECT_NEAR(sysfact / game::loopPassesPerTick, fraction, 0.02);
    const double full = 1000 * game::timerTickNs / 54.0;
    EXPECT_NEAR(static_cast<double>(timeDelay(m, 1000)), full * sysfact / game::loopPassesPerTick,
                2 * passNs);
}

// The loop counts a pass before it looks at the keyboard, so a key already waiting leaves a
// calibration of one pass.
TEST(DelayKeys, AKeyAlreadyWaitingLeavesOnePass) {
    Machine m;
    m.pc.keyboard().push({'x', 0x2D});
    game::DELAY(m.kernel, 1);
    EXPECT_EQ(m.kernel.delay.SYSFACT, 1);
    EXPECT_FALSE(m.pc.keyboard().poll());
}

// ---------------------------------------------------------------------------------------------
// CLEARINKEY

TEST(Clearinkey, DropsEveryWaitingKeyAndLaterKeysReadNormally) {
    Machine m;
    platform::Keyboard& keyboard = m.pc.keyboard();
    for (const char c : {'a', 'b', 'c'}) keyboard.push({static_cast<std::uint8_t>(c), 0x1E});
    game::CLEARINKEY(m.pc);
    EXPECT_EQ(keyboard.head(), keyboard.tail());
    EXPECT_FALSE(keyboard.poll());
    keyboard.push({'z', 0x2C});
    EXPECT_EQ(keyboard.poll(), (platform::BiosKey{'z', 0x2C}));
}

TEST(Clearinkey, WithNothingWaitingChangesNothing) {
    Machine m;
    platform::Keyboard& keyboard = m.pc.keyboard();
    // Move the pointers away from the buffer's start first.
    keyboard.push({'a', 0x1E});
    keyboard.push({'b', 0x30});
    keyboard.poll();
    keyboard.poll();
    const std::uint16_t head = keyboard.head();
    game::CLEARINKEY(m.pc);
    EXPECT_EQ(keyboard.head(), head);
    EXPECT_EQ(keyboard.tail(), head);
}

// ---------------------------------------------------------------------------------------------
// BYTESREQUIRED

class BytesRequired : public testing::Test {
protected:
    std::int32_t bytes(const std::string& name) {
        return game::BYTESREQUIRED(m.pc, folder.file(name));
    }
    Machine m;
    ScratchFolder folder;
};

TEST_F(BytesRequired, AMissingFileIsZeroAndNothingIsLeftBehind) {
    EXPECT_EQ(bytes("none.dat"), 0);
    EXPECT_FALSE(folder.exists("none.dat"));
}

TEST_F(BytesRequired, AFileWithDataIsItsSizeAndIsKept) {
    folder.write("three.dat", "abc");
    EXPECT_EQ(bytes("three.dat"), 3);
    EXPECT_TRUE(folder.exists("three.dat"));
}

TEST_F(BytesRequired, AnEmptyFileIsZeroAndIsRemoved) {
    folder.write("empty.dat", "");
    EXPECT_EQ(bytes("empty.dat"), 0);
    EXPECT_FALSE(folder.exists("empty.dat"));
}

TEST_F(BytesRequired, NamesAreMatchedWithoutRegardToCase) {
    folder.write("tavro.pal", "12345");
    EXPECT_EQ(bytes("TAVRO.PAL"), 5);
}

TEST_F(BytesRequired, AMissingFolderIsPathNotFound) {
    EXPECT_EQ(errorOf([&] { bytes("nowhere/file.dat"); }), platform::err::PathNotFound);
}

// A data tree the user cannot write: nothing is created, and an empty file that cannot be
// removed stays, still measuring 0.
TEST_F(BytesRequired, WorksInAFolderTheUserCannotWrite) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    folder.write("empty.dat", "");
    folder.write("three.dat", "abc");
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0555));
    EXPECT_EQ(bytes("none.dat"), 0);
    EXPECT_FALSE(folder.exists("none.dat"));
    EXPECT_EQ(bytes("three.dat"), 3);
    EXPECT_EQ(bytes("empty.dat"), 0);
    EXPECT_TRUE(folder.exists("empty.dat"));
}

}  // namespace
