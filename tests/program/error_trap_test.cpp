// The error trap armed for play: the error number on the first row, a second line for errors 5
// and 7 only, then a wait for a key (which it takes) before the program ends.
#include <gtest/gtest.h>

#include <string>

#include "../support/test_pc.h"
#include "game/core/shutdown.h"
#include "game/core/state.h"
#include "platform/dos/errors.h"
#include "tests/support/case_name.h"

namespace {

// Each case builds its own scripted PC, arms the trap in a GameState and calls endWithError
// directly, so no real fault has to be provoked. The call leaves by throwing ProgramExit; the test
// keeps its status, then reads the screen, stderr, clock and keyboard of the same Pc.
struct TrapCase {
    int code;
    const char* second;  // the second row, "" for none
};

class ErrorTrap : public testing::TestWithParam<TrapCase> {};

TEST_P(ErrorTrap, ShowsTheNumberAndWaitsForAKey) {
    testing_pc::ScratchFolder folder;
    platform::Pc pc(testing_pc::scriptedOptions(folder, "500 key x\n"));
    game::GameState state(pc);
    state.trap = game::ErrorTrap::ERRTRAP;
    // Both rows are filled first so that an overwritten row can be told from an untouched one:
    // with code 4, row 2 must still hold this text.
    pc.console().printLine("a line on the first row before");
    pc.console().printLine("and on the second");
    int status = -1;
    testing::internal::CaptureStderr();
    try {
        game::endWithError(state, platform::BasicError(GetParam().code));
    } catch (const platform::ProgramExit& exit) {
        status = exit.status;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, game::exitError);
    const std::string first = "Crap.  Error code numero " + std::to_string(GetParam().code);
    // A prefix test; the added space ends the number, so "numero 5 " would not accept "numero 53".
    EXPECT_EQ(testing_pc::textRow(pc, 1).rfind(first + " ", 0), 0u) << testing_pc::textRow(pc, 1);
    const std::string second = testing_pc::textRow(pc, 2);
    if (*GetParam().second) {
        EXPECT_EQ(second, GetParam().second);
    } else {
        EXPECT_EQ(second, "and on the second");
    }
    EXPECT_NE(err.find(first), std::string::npos) << err;
    EXPECT_GE(pc.clock().nowNs(), 500'000'000) << "ended before the key";
    // Equal head and tail mean an empty key buffer.
    EXPECT_EQ(pc.keyboard().head(), pc.keyboard().tail()) << "the key was left";
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorTrap,
                         testing::Values(TrapCase{5, "Illegal function call..."},
                                         TrapCase{7, "Out of memory?  WTF?!"}, TrapCase{4, ""},
                                         TrapCase{6, ""}, TrapCase{8, ""}, TrapCase{53, ""}),
                         [](const auto& info) {
                             return "error_" + std::to_string(info.param.code);
                         });

}  // namespace
