// Whole runs of the built game, headless on the virtual clock, from start-up to the first room
// and out through Esc, with the music rendered to a WAV file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../support/test_pc.h"
#include "image/png.h"
#include "tests/program/title_menu.h"

using testing_pc::ScratchFolder;

namespace {

const std::string gameFolder = TAVRO_GAME_DIR;

bool dataTreeComplete() {
    for (const char* file : {"tavro", "play", "tavro.pal", "data/tavro.map", "data/check.dat",
                             "fmv/zorvan.fli", "midi/rumbo.MID", "pics/check.pic", "pics/title.pic",
                             "map/00.map", "sprites/zoamsd.til", "pics/zorvan1.pic"})
        if (!std::filesystem::exists(gameFolder + "/" + file)) return false;
    return true;
}

struct GameRun {
    int status = -1;
    std::string stdoutText;
};

// Runs the game from `start` with a tavro.cfg naming the built game folder.
GameRun runGame(const ScratchFolder& start, const std::string& script,
                const std::string& sound = "y") {
    start.write("tavro.cfg", "\"Zorvan\"\r\n\"" + sound + "\"\r\n\"" + gameFolder + "/\"\r\n5\r\n");
    start.write("script.txt", script);
    const std::string command =
        "cd '" + start.str() + "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual" +
        " TAVRO_AUDIO=wav:'" + start.str() + "/music.wav'" +
        " TAVRO_SOUNDFONT=/usr/share/sounds/sf2/TimGM6mb.sf2 BLASTER='A220 I5 D1 H5 T6'" +
        " TAVRO_INPUT='" + start.str() + "/script.txt' TAVRO_SHOTS='" + start.str() + "'" + " '" +
        gameFolder + "/tavro' > '" + start.str() + "/stdout.txt' 2> '" + start.str() +
        "/stderr.txt'";
    GameRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.stdoutText = start.read("stdout.txt");
    return run;
}

// The fraction of a picture's pixels that are not black.
double litFraction(const image::Picture& p) {
    long lit = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const auto* c = p.pixel(x, y);
            lit += (c[0] | c[1] | c[2]) != 0;
        }
    return static_cast<double>(lit) / (p.width * p.height);
}

}  // namespace

// The key presses of a run to the first room: past the start-up prompt, the logo scene, the
// menu ("Start Game"), the loading screen and the greeting; then Esc. The intro animation
// takes its 9.3 s of machine time before the menu.
const char* const toTheFirstRoom =
    "2000 shot startup\n"
    "2500 key Space\n"
    "21000 shot logo\n"
    "25000 key Space\n"
    "54000 shot menu\n"
    "55000 key Enter\n"
    "72000 shot loading\n"
    "75000 key Space\n"
    "98000 shot greeting\n"
    "100000 key Space\n"
    "105000 shot firstroom\n"
    "110000 key Esc\n"
    "135000 shot closing\n";

TEST(GameRun, FromStartUpToTheFirstRoomAndOutThroughEsc) {
    if (!dataTreeComplete())
        GTEST_SKIP() << "the data tree in " << gameFolder << " is not complete";
    ScratchFolder start;
    const GameRun run = runGame(start, toTheFirstRoom);
    EXPECT_EQ(run.status, 0) << start.read("stderr.txt");
    // The closing text, also on standard output; it waits for a key, so the script shot it.
    EXPECT_NE(run.stdoutText.find("Hey!  You finally got the long awaited demo!"),
              std::string::npos);
    EXPECT_NE(start.read("closing.txt").find("Hey!  You finally got the long awaited demo!"),
              std::string::npos)
        << start.read("closing.txt");

    const std::string startup = start.read("startup.txt");
    EXPECT_NE(startup.find("Press any key to continue."), std::string::npos) << startup;
    EXPECT_NE(startup.find("BLASTER Environment found!"), std::string::npos);
    for (const char* shot : {"logo", "menu", "loading", "greeting", "firstroom"}) {
        image::Picture picture;
        ASSERT_TRUE(image::readPng(start.str() + "/" + shot + ".png", picture)) << shot;
        EXPECT_EQ(picture.width, 320) << shot;
        EXPECT_GT(litFraction(picture), 0.2) << shot << " is mostly black";
    }
    EXPECT_TRUE(title_menu::showsTheTitleMenu(start.str() + "/menu.png", gameFolder));

    // The music: a WAV that is not silent and covers the run from the first scene on.
    const auto wavBytes = std::filesystem::file_size(start.path() / "music.wav");
    EXPECT_GT(wavBytes, 44100u * 4 * 10) << "at least ten seconds of music";
}

TEST(GameRun, AMissingPlayerIsReportedAndTheGameGoesOn) {
    if (!dataTreeComplete())
        GTEST_SKIP() << "the data tree in " << gameFolder << " is not complete";
    // A copy of the game folder without the player.
    ScratchFolder copy;
    std::filesystem::copy(gameFolder, copy.path() / "game",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(copy.path() / "game/play");
    ScratchFolder start;
    start.write("tavro.cfg", "\"Zorvan\"\r\n\"n\"\r\n\"" + copy.str() + "/game/\"\r\n5\r\n");
    // Without the intro the menu is up well before 44 s.
    start.write("script.txt", "2500 key Space\n25000 key Space\n44000 shot menu\n");
    const std::string command =
        "cd '" + start.str() +
        "' && env PATH=/usr/bin:/bin TAVRO_VIDEO=headless TAVRO_CLOCK=virtual" +
        " TAVRO_AUDIO=none TAVRO_INPUT='" + start.str() + "/script.txt' TAVRO_SHOTS='" +
        start.str() + "' '" + copy.str() + "/game/tavro' > /dev/null 2> '" + start.str() +
        "/stderr.txt'";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 3);  // it went on to the menu and waited there for a key
    EXPECT_NE(start.read("stderr.txt").find("play"), std::string::npos);  // the shell said so
    EXPECT_TRUE(title_menu::showsTheTitleMenu(start.str() + "/menu.png", copy.str() + "/game"));
}

TEST(GameRun, TwoIdenticalRunsShowTheSameStartUpScreen) {
    if (!dataTreeComplete())
        GTEST_SKIP() << "the data tree in " << gameFolder << " is not complete";
    std::string screens[2];
    for (std::string& screen : screens) {
        ScratchFolder start;
        runGame(start, "2000 shot startup\n2100 quit\n");
        screen = start.read("startup.txt");
    }
    ASSERT_NE(screens[0].find("Press any key to continue."), std::string::npos) << screens[0];
    EXPECT_EQ(screens[0], screens[1]);
    // The emulated PC's figure: 640 KB less DOS, the game and its two 64000-byte buffers.
    EXPECT_NE(screens[0].find(" Free Conventional Memory:  252928 "), std::string::npos)
        << screens[0];
}
