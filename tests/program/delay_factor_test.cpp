// The delay factor tavro.cfg holds becomes the game's 16-bit SPEED rounded to the nearest
// integer, halves to the even neighbour, as the start-up screen shows it.
#include <gtest/gtest.h>

#include <string>

#include "../support/test_pc.h"
#include "game/core/main_program.h"
#include "tests/support/case_name.h"

namespace {

using testing_pc::ScratchFolder;

// The start-up screen's rows for a game folder with every folder and essential file, and a
// tavro.cfg with `delay` as its fourth line; the run ends at the key prompt.
std::vector<std::string> startUpScreen(const std::string& delay) {
    ScratchFolder root;
    for (const char* folder : {"data", "fmv", "font", "map", "midi", "pics", "sprites", "wav"})
        root.write(std::string("game/") + folder + "/.keep", "");
    std::string palette;
    for (int i = 0; i < 256; ++i) palette += "000000 000\r\n";
    root.write("game/tavro.pal", palette);
    root.write("game/data/text.dat", "dialogue");
    root.write("start/tavro.cfg",
               "\"Zorvan\"\r\n\"n\"\r\n\"" + root.str() + "/game/\"\r\n" + delay + "\r\n");
    platform::Pc pc(testing_pc::headlessOptions());
    pc.dos().chdir(root.str() + "/start");
    game::GameState state(pc);
    testing::internal::CaptureStderr();
    game::runGame(state);
    testing::internal::GetCapturedStderr();
    return testing_pc::textScreen(pc);
}

struct Rounding {
    const char* written;
    const char* shown;  // after "  Delay Factor: "
};

class DelayFactor : public testing::TestWithParam<Rounding> {};

TEST_P(DelayFactor, IsRoundedHalvesToEven) {
    const std::vector<std::string> rows = startUpScreen(GetParam().written);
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
