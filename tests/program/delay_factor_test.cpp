// The delay factor tavro.cfg holds becomes the game's 16-bit SPEED rounded to the nearest
// integer, halves to the even neighbour, as the start-up screen shows it.
#include <gtest/gtest.h>

#include <string>

#include "tests/program/start_up_run.h"
#include "tests/support/case_name.h"

namespace {

using start_up_run::GameFolder;

struct Rounding {
    const char* written;
    const char* shown;  // after "  Delay Factor: "
};

class DelayFactor : public testing::TestWithParam<Rounding> {};

TEST_P(DelayFactor, IsRoundedHalvesToEven) {
    const std::vector<std::string> rows =
        start_up_run::startUpScreen(GameFolder(GetParam().written));
    ASSERT_GT(rows.size(), 5u);
    EXPECT_EQ(rows[5], std::string("  Delay Factor: ") + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Config, DelayFactor,
                         testing::Values(Rounding{"2.5", " 2"}, Rounding{"3.5", " 4"},
                                         Rounding{"2.49", " 2"}, Rounding{"2.51", " 3"},
                                         Rounding{"1", " 1"}, Rounding{"8.6", " 9"},
                                         Rounding{"0.5", " 0"}),
                         [](const auto& info) { return case_name::fromText(info.param.written); });

}  // namespace
