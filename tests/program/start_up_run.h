// A game folder with every folder the start-up tests and its two essential files, and the
// start-up run from its start folder until it waits for the key (or stops), for the tests of
// one start-up rule each.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_pc.h"
#include "game/core/main_program.h"

namespace start_up_run {

inline constexpr const char* dataFolders[] = {"data", "fmv",  "font",    "map",
                                              "midi", "pics", "sprites", "wav"};

struct GameFolder {
    testing_pc::ScratchFolder root;
    std::string game() const { return root.str() + "/game/"; }
    // `delay`: tavro.cfg's fourth line.
    explicit GameFolder(const std::string& delay = "5") {
        for (const char* folder : dataFolders)
            root.write(std::string("game/") + folder + "/.keep", "");
        std::string palette;
        for (int i = 0; i < 256; ++i) palette += "000000 000\r\n";
        root.write("game/tavro.pal", palette);
        root.write("game/data/text.dat", "dialogue");
        root.write("start/tavro.cfg",
                   "\"Zorvan\"\r\n\"n\"\r\n\"" + game() + "\"\r\n" + delay + "\r\n");
    }
};

// The text screen's rows as the start-up left it.
inline std::vector<std::string> startUpScreen(const GameFolder& folder) {
    platform::Pc pc(testing_pc::headlessOptions());
    pc.dos().chdir(folder.root.str() + "/start");
    game::GameState state(pc);
    testing::internal::CaptureStderr();
    game::runGame(state);
    testing::internal::GetCapturedStderr();
    return testing_pc::textScreen(pc);
}

}  // namespace start_up_run
