// The intro: the game hands "play zorvan.fli -m1 -t60 -d" to the command interpreter from its
// fmv folder. A stand-in player that writes down where and how it was started shows both.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "../support/test_pc.h"

namespace {

namespace fs = std::filesystem;
using testing_pc::ScratchFolder;

const std::string gameFolder = TAVRO_GAME_DIR;

TEST(IntroCommand, PlaysZorvanOnceAtSixtyTicksWithoutXmsFromTheFmvFolder) {
    if (!fs::exists(gameFolder + "/tavro") || !fs::exists(gameFolder + "/fmv/zorvan.fli"))
        GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    // The game folder with the player replaced.
    ScratchFolder copy;
    fs::copy(gameFolder, copy.path() / "game", fs::copy_options::recursive);
    fs::remove(copy.path() / "game/play");
    copy.write("game/play", "#!/bin/sh\necho \"$PWD $*\" >> '" + copy.str() + "/started.txt'\n");
    fs::permissions(copy.path() / "game/play", fs::perms::owner_all);

    ScratchFolder start;
    start.write("tavro.cfg", "\"Zorvan\"\r\n\"n\"\r\n\"" + copy.str() + "/game/\"\r\n5\r\n");
    start.write("script.txt", "2500 key Space\n25000 key Space\n44000 shot menu\n");
    const std::string command =
        "cd '" + start.str() +
        "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none TAVRO_INPUT='" +
        start.str() + "/script.txt' TAVRO_SHOTS='" + start.str() + "' '" + copy.str() +
        "/game/tavro' > /dev/null 2> /dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 3);  // on to the menu, where the script ran out
    EXPECT_EQ(copy.read("started.txt"),
              fs::canonical(copy.path() / "game/fmv").string() + " zorvan.fli -m1 -t60 -d\n");
}

}  // namespace
