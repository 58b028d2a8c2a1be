// Headless runs on the virtual clock as a window run would go: the screens that wait for a key
// before the game ends wait for the script's key (so a script can photograph them) and print
// their text, the intro animation spends its machine time in the game, and an intro nobody can
// end stops after the grace time so the game goes on to its menu.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "../support/test_pc.h"
#include "game/core/main_program.h"
#include "game/core/state.h"
#include "image/png.h"
#include "tests/program/built_game.h"

using namespace platform;
using testing_pc::ScratchFolder;

namespace {

using built_game::builtGame;
using built_game::gameFolder;

// A game folder with the folders the start-up tests and its two essential files.
struct SmallGame {
    ScratchFolder root;
    std::string game() const { return root.str() + "/game/"; }
    explicit SmallGame(const std::string& sound) {
        for (const char* folder : {"data", "fmv", "font", "map", "midi", "pics", "sprites", "wav"})
            root.write(std::string("game/") + folder + "/.keep", "");
        std::string palette;
        for (int i = 0; i < 256; ++i) palette += "000000 000\r\n";
        root.write("game/tavro.pal", palette);
        root.write("game/data/text.dat", "dialogue");
        config("\"Zorvan\"\r\n\"" + sound + "\"\r\n\"" + game() + "\"\r\n5\r\n");
    }
    void config(const std::string& text) const { root.write("start/tavro.cfg", text); }
};

std::string stdoutAndStderrOf(const std::function<void()>& run) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run();
    const std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int status(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

TEST(HeadlessRun, StopScreensWaitForTheScriptsKeyAndPrintTheirText) {
    struct Case {
        const char* what;
        const char* sound;
        const char* blaster;
        std::function<void(SmallGame&)> spoil;
        const char* message;
    };
    const auto none = [](SmallGame&) {};
    const Case cases[] = {
        {"no BLASTER", "y", "", none, "    No BLASTER Environment Variable Set!"},
        {"no port", "y", "ACB D1", none, "    No Port Base Address Given!"},
        {"bad DMA channel", "y", "A220 D9", none, "    Bad DMA Channel specified!"},
        {"no palette", "n", "",
         [](SmallGame& g) { std::filesystem::remove(g.root.path() / "game/tavro.pal"); },
         "    Palette data not found!"},
        {"no dialogue", "n", "",
         [](SmallGame& g) { std::filesystem::remove(g.root.path() / "game/data/text.dat"); },
         "    Dialogue file not found!"},
        {"no tavro.cfg (the run-time report)", "n", "",
         [](SmallGame& g) { std::filesystem::remove(g.root.path() / "start/tavro.cfg"); },
         "File not found"},
    };
    for (const Case& c : cases) {
        SmallGame folder(c.sound);
        c.spoil(folder);
        PcOptions options =
            testing_pc::scriptedOptions(folder.root, "1500 shot stop\n1600 key Space\n");
        options.shotsDir = folder.root.str();
        Pc pc(options);
        pc.dos().setEnviron("BLASTER", c.blaster);
        pc.dos().chdir(folder.root.str() + "/start");
        game::GameState state(pc);
        int result = -1;
        const std::string printed = stdoutAndStderrOf([&] { result = game::runGame(state); });
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_NE(folder.root.read("stop.txt").find(std::string(c.message) + " "),
                  std::string::npos)
            << c.what << ":\n"
            << folder.root.read("stop.txt");
        EXPECT_NE(printed.find(std::string(c.message) + "\n"), std::string::npos)
            << c.what << ": " << printed;
        // The script's key ended the screen: the run did not run out of keys.
        EXPECT_EQ(printed.find("input script exhausted"), std::string::npos) << c.what;
        EXPECT_GE(pc.clock().nowNs(), 1'600'000'000) << c.what;
    }
}

TEST(HeadlessRun, TheBuiltGameShowsAndPrintsASoundCardStop) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    ScratchFolder start;
    start.write("tavro.cfg", "\"Zorvan\"\r\n\"y\"\r\n\"" + gameFolder + "/\"\r\n5\r\n");
    const auto run = [&](const std::string& script) {
        start.write("script.txt", script);
        const std::string command =
            "cd '" + start.str() +
            "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none "
            "BLASTER='A220 D9' TAVRO_SHOTS=. " +
            (script.empty() ? "" : "TAVRO_INPUT=script.txt ") + "'" + gameFolder +
            "/tavro' > out.txt 2> err.txt";
        return status(std::system(command.c_str()));
    };
    EXPECT_EQ(run("1500 shot stop\n1600 key Space\n"), 1);
    EXPECT_NE(start.read("stop.txt").find("    Bad DMA Channel specified!"), std::string::npos)
        << start.read("stop.txt");
    EXPECT_EQ(start.read("err.txt"), "    Bad DMA Channel specified!\n");
    image::Picture stop;
    EXPECT_TRUE(image::readPng(start.file("stop.png"), stop));
    // Without a script the status is the same, and so is the text.
    EXPECT_EQ(run(""), 1);
    EXPECT_EQ(start.read("err.txt"), "    Bad DMA Channel specified!\ninput script exhausted\n");
}

// The game's intro, `play zorvan.fli -m1 -t60 -d`, run through the command interpreter: the
// parent's clock goes on from the child's end, the file's frames at 60 ticks of 1/1024 s each
// and what decoding them costs.
TEST(HeadlessRun, TheIntroSpendsItsMachineTimeInTheGame) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    const std::string header = fileText(gameFolder + "/fmv/zorvan.fli").substr(0, 8);
    ASSERT_EQ(header.size(), 8u);
    const int frames = static_cast<unsigned char>(header[6]) | static_cast<unsigned char>(header[7])
                                                                   << 8;
    ASSERT_GT(frames, 100);
    const std::int64_t shortest = frames * 60LL * 1'000'000'000 / 1024;
    const std::int64_t longest = shortest + frames * 6'000'000LL;

    platform::PcOptions options = testing_pc::headlessOptions();
    options.programFolder = gameFolder;
    Pc pc(options);
    pc.dos().setEnviron("TAVRO_VIDEO", "headless");
    pc.dos().setEnviron("TAVRO_CLOCK", "virtual");
    pc.dos().chdir(gameFolder + "/fmv");
    pc.clock().wait(5'000'000'000);
    const std::int64_t before = pc.clock().nowNs();
    const int played = pc.dos().shell("play zorvan.fli -m1 -t60 -d");
    const std::int64_t length = pc.clock().nowNs() - before;
    EXPECT_EQ(played, 0);
    EXPECT_GE(length, shortest);
    EXPECT_LE(length, longest);
    EXPECT_GT(length, 8'500'000'000);  // about nine seconds
    EXPECT_LT(length, 10'000'000'000);
}

// The whole game with an intro of one frame: the script goes on in the player, which shows its
// frame; once the script is used up nothing can end it, so it stops after the grace time and
// the game goes on to its menu, where it waits for a key nothing can press either.
TEST(HeadlessRun, AGameWithAOneFrameIntroGoesOnAfterTheGraceTime) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    ScratchFolder scratch;
    namespace fs = std::filesystem;
    // The built game folder, its intro cut to the first frame.
    const fs::path game = scratch.path() / "game";
    fs::create_directories(game / "fmv");
    for (const auto& entry : fs::directory_iterator(gameFolder))
        if (entry.path().filename() != "fmv")
            fs::create_symlink(entry.path(), game / entry.path().filename());
    std::string fli = fileText(gameFolder + "/fmv/zorvan.fli");
    ASSERT_GT(fli.size(), 144u);
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(
            static_cast<unsigned char>(fli[at]) | static_cast<unsigned char>(fli[at + 1]) << 8 |
            static_cast<unsigned char>(fli[at + 2]) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(fli[at + 3])) << 24);
    };
    const std::size_t oneFrame = 128 + le32(128);
    ASSERT_LE(oneFrame, fli.size());
    fli.resize(oneFrame);
    for (int i = 0; i < 4; ++i) fli[i] = static_cast<char>(oneFrame >> (8 * i));
    fli[6] = 1;
    fli[7] = 0;
    scratch.write("game/fmv/zorvan.fli", fli);

    scratch.write("start/tavro.cfg", "\"Zorvan\"\r\n\"n\"\r\n\"" + game.string() + "/\"\r\n5\r\n");
    scratch.write("start/script.txt", "2500 key Space\n25000 key Space\n40000 shot intro\n");
    const std::string command =
        "cd '" + scratch.str() +
        "/start' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none "
        "TAVRO_INPUT=script.txt TAVRO_SHOTS=. timeout 120 '" +
        game.string() + "/tavro' > out.txt 2> err.txt";
    EXPECT_EQ(status(std::system(command.c_str())), 3);  // waiting at the menu after the script
    // The intro's own end, then the game's at its menu.
    EXPECT_EQ(scratch.read("start/err.txt"), "input script exhausted\ninput script exhausted\n");
    EXPECT_TRUE(scratch.exists("start/intro.png"));
}
