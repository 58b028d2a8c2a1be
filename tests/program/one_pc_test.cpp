// The game and its intro's player on one PC: the player starts on the game's screen, reads the
// game's keyboard and leaves it what it did not read, and a scripted run's script and
// screenshots go on in it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/test_pc.h"
#include "image/png.h"
#include "platform/pc/input_script.h"
#include "tests/program/built_game.h"

using namespace platform;
using testing_pc::ScratchFolder;

namespace {

using built_game::builtGame;
using built_game::gameFolder;

// A parent PC whose programs are the built game's, in the intro's folder.
struct Parent {
    Pc pc;
    Parent()
        : pc([] {
              PcOptions options = testing_pc::headlessOptions();
              options.programFolder = gameFolder;
              return options;
          }()) {
        pc.dos().setEnviron("TAVRO_VIDEO", "headless");
        pc.dos().setEnviron("TAVRO_CLOCK", "virtual");
        pc.dos().chdir(gameFolder + "/fmv");
        pc.clock().wait(5'000'000'000);
    }
};

long litPixels(const Picture& picture) {
    long lit = 0;
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3)
        lit += (picture.rgb[i] | picture.rgb[i + 1] | picture.rgb[i + 2]) != 0;
    return lit;
}

}  // namespace

// The player prints its banner on the screen it finds: the game's faded-out picture, where it
// cannot be seen; a player that stops before it plays leaves that screen as it is.
TEST(OnePc, ThePlayerPrintsItsBannerIntoTheFadedOutGraphicsScreen) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    Parent parent;
    Pc& pc = parent.pc;
    pc.video().setMode(0x13);
    std::fill(pc.video().vram(), pc.video().vram() + 64000, 7);
    pc.dac().setWriteIndex(0);
    const std::vector<std::uint8_t> black(768, 0);
    pc.dac().writeLevels(black);
    testing::internal::CaptureStdout();
    pc.dos().shell("play nosuch -d");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pc.video().mode(), 0x13);
    long written = 0;
    for (int i = 0; i < 320 * 48; ++i) written += pc.video().vram()[i] != 7;
    EXPECT_GT(written, 500) << "the banner went into the graphics screen";
    EXPECT_EQ(litPixels(pc.render()), 0);
    // Standard output still has the banner's lines whole, not broken at 40 columns.
    EXPECT_NE(out.find("Reelvue v1.01"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR!  File not found."), std::string::npos) << out;
    EXPECT_EQ(out.find("Freew\nare"), std::string::npos) << out;
}

// Keys typed after the game emptied the buffer and before the player first looks reach the
// player (an Esc ends the intro at once); the keys after it are the game's again, in order.
TEST(OnePc, ThePlayerReadsTheGamesKeyboardAndLeavesItTheRest) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    Parent parent;
    Pc& pc = parent.pc;
    pc.video().setMode(0x13);
    for (const char* name : {"Esc", "a", "b"}) pc.keyboard().push(*keyFromName(name));
    const std::int64_t before = pc.clock().nowNs();
    testing::internal::CaptureStdout();
    EXPECT_EQ(pc.dos().shell("play zorvan.fli -m1 -t60 -d"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(pc.clock().nowNs() - before, 500'000'000) << "the Esc ended the intro at once";
    const auto first = pc.keyboard().poll();
    const auto second = pc.keyboard().poll();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->ascii, 'a');
    EXPECT_EQ(second->ascii, 'b');
    EXPECT_FALSE(pc.keyboard().poll());
}

// A whole scripted run: the screen at the hand-over is black, a shot during the intro shows the
// intro, an Esc during it ends it, and the menu follows at once; the times after it are the
// game's own again.
TEST(OnePc, TheScriptGoesOnInTheIntro) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    ScratchFolder start;
    start.write("tavro.cfg", "\"Zorvan\"\r\n\"n\"\r\n\"" + gameFolder + "/\"\r\n5\r\n");
    start.write("script.txt",
                "2500 key Space\n25000 key Space\n35800 shot handover\n39000 shot intro\n"
                "39500 key Esc\n41500 shot menu\n60000 shot later\n");
    const auto result = testing_pc::runCommand(
        start, "cd '" + start.str() +
                   "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none "
                   "TAVRO_INPUT=script.txt TAVRO_SHOTS=. '" +
                   gameFolder + "/tavro'");
    EXPECT_EQ(result.status, 3);  // at the menu after the script
    EXPECT_EQ(result.err, "input script exhausted\n");
    Picture handover, intro, menu, later;
    ASSERT_TRUE(readPng(start.file("handover.png"), handover));
    ASSERT_TRUE(readPng(start.file("intro.png"), intro));
    ASSERT_TRUE(readPng(start.file("menu.png"), menu));
    ASSERT_TRUE(readPng(start.file("later.png"), later));
    EXPECT_EQ(litPixels(handover), 0);
    EXPECT_GT(litPixels(intro), 320 * 200 / 2);
    EXPECT_NE(intro.rgb, menu.rgb);
    EXPECT_EQ(menu.rgb, later.rgb) << "the menu was on the screen 2 s after the Esc";
}

// The game finds its player in its own folder, whatever that folder's name holds, and never the
// first `play` on the user's PATH.
TEST(OnePc, TheIntrosPlayerIsTheOneInTheGamesOwnFolder) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    namespace fs = std::filesystem;
    ScratchFolder scratch;
    const fs::path game = scratch.path() / "my: game";
    fs::create_directories(game);
    for (const auto& entry : fs::directory_iterator(gameFolder)) {
        const std::string name = entry.path().filename().string();
        // The programs find their folder through their own file, so those two are copies.
        if (name == "tavro" || name == "play")
            fs::copy_file(entry.path(), game / name);
        else
            fs::create_symlink(entry.path(), game / name);
    }
    scratch.write("bin/play", "#!/bin/sh\ntouch '" + scratch.str() + "/impostor-ran'\n");
    fs::permissions(scratch.path() / "bin/play", fs::perms::owner_all);
    scratch.write("start/tavro.cfg", "\"Zorvan\"\r\n\"n\"\r\n\"" + game.string() + "/\"\r\n5\r\n");
    scratch.write("start/script.txt", "2500 key Space\n25000 key Space\n39000 shot intro\n");
    const auto result = testing_pc::runCommand(
        scratch, "cd '" + scratch.str() + "/start' && env PATH='" + scratch.str() +
                     "/bin':\"$PATH\" TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none "
                     "TAVRO_INPUT=script.txt TAVRO_SHOTS=. '" +
                     game.string() + "/tavro'");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "input script exhausted\n");
    EXPECT_NE(result.out.find("Reelvue v1.01"), std::string::npos);
    EXPECT_FALSE(scratch.exists("impostor-ran"));
    Picture intro;
    ASSERT_TRUE(readPng(scratch.file("start/intro.png"), intro));
    EXPECT_GT(litPixels(intro), 320 * 200 / 2);
}

// Ending the session during the intro (the script's "quit", as closing the window) ends the
// player and then the game, as closing their one window does.
TEST(OnePc, QuittingDuringTheIntroEndsTheGameToo) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    ScratchFolder start;
    start.write("tavro.cfg", "\"Zorvan\"\r\n\"n\"\r\n\"" + gameFolder + "/\"\r\n5\r\n");
    start.write("script.txt", "2500 key Space\n25000 key Space\n38000 quit\n");
    const auto result = testing_pc::runCommand(
        start, "cd '" + start.str() +
                   "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none "
                   "TAVRO_INPUT=script.txt '" +
                   gameFolder + "/tavro'");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

// A signal that ends the game while the player runs ends the player first: none is left
// drawing after the game has gone.
TEST(OnePc, EndingTheGameEndsThePlayerFirst) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    namespace fs = std::filesystem;
    ScratchFolder scratch;
    fs::copy_file(gameFolder + "/fmv/zorvan.fli", scratch.path() / "zorvan.fli");
    // Processes working in the scratch folder: the player, while it runs.
    const auto playersThere = [&] {
        int found = 0;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code error;
            const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
            if (!error && cwd == scratch.path() && entry.path().filename() != "self") ++found;
        }
        return found;
    };
    for (const int signal : {SIGTERM, SIGHUP}) {
        const pid_t game = ::fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            PcOptions options = testing_pc::headlessOptions();
            options.clock = ClockKind::Real;
            options.programFolder = gameFolder;
            Pc pc(options);
            pc.dos().setEnviron("TAVRO_VIDEO", "headless");
            pc.dos().chdir(scratch.str());
            ::freopen("/dev/null", "w", stdout);
            pc.dos().shell("play zorvan.fli -m1 -t60 -d");  // about nine seconds
            ::_exit(0);
        }
        // However long the player takes to start, it plays for seconds once it has.
        int status = 0;
        bool gameEnded = false;
        while (playersThere() == 0 && !gameEnded) {
            gameEnded = ::waitpid(game, &status, WNOHANG) == game;
            ::usleep(10'000);
        }
        ASSERT_FALSE(gameEnded) << "the game ended before its player was seen";
        ASSERT_EQ(playersThere(), 1) << "the player started";
        ::kill(game, signal);
        ASSERT_EQ(::waitpid(game, &status, 0), game);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_EQ(playersThere(), 0) << "the player ended before the game";
    }
}
