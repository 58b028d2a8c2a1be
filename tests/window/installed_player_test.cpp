// The installed player, started by its public command (games/tavro-play, a link to
// lib/games/tavro/play), in a window on a display of the test's own: what the PC makes by the
// program's name (its screenshots' names) goes by "play", as the player's documents say.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/own_display.h"
#include "../support/test_pc.h"
#include "flic/flic.h"
// Last: Xlib's macros (None, Bool) would clash with the names above.
#include "x_screen.h"

namespace {

namespace fs = std::filesystem;
const std::string gameFolder = TAVRO_GAME_DIR;

// Calls `step` every few milliseconds until `done()`; false after a minute, which only a
// program that never gets there takes.
template <class Done>
bool waitFor(Done done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        ::usleep(10'000);
    }
    return done();
}

TEST(InstalledPlayer, TakesScreenshotsNamedAfterThePlayer) {
    if (!fs::exists(gameFolder + "/play")) GTEST_SKIP() << "play is not built";
    if (testing_pc::ownDisplayName().empty()) GTEST_SKIP() << testing_pc::noOwnDisplay;
    const std::string display = testing_pc::ownDisplayName();
    testing_pc::ScratchFolder prefix, home;
    fs::create_directories(prefix.path() / "lib/games/tavro");
    fs::copy_file(gameFolder + "/play", prefix.path() / "lib/games/tavro/play");
    fs::create_directories(prefix.path() / "share/games/tavro");
    fs::create_directories(prefix.path() / "games");
    fs::create_symlink("../lib/games/tavro/play", prefix.path() / "games/tavro-play");
    std::vector<flic::Frame> frames(2);
    for (int i = 0; i < 2; ++i) {
        frames[i].pixels.assign(flic::pictureSize, static_cast<std::uint8_t>(i));
        frames[i].palette.fill(40);
    }
    const auto bytes = flic::encode(frames, flic::Format::Flc, 100);
    home.write("anim.flc", std::string(bytes.begin(), bytes.end()));

    // A sanitizer build's options go with it: the window tests leave out leak checks, since
    // the display's client libraries keep a few allocations for the life of the process.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string sanitizerOptions = sanitizer ? sanitizer : "";
    const pid_t player = ::fork();
    ASSERT_GE(player, 0);
    if (player == 0) {
        // A new user's session: the home, the display, and the player playing for ever.
        ::chdir(home.str().c_str());
        ::clearenv();
        if (!sanitizerOptions.empty()) ::setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);
        ::setenv("PATH", "/usr/bin:/bin", 1);
        ::setenv("HOME", home.str().c_str(), 1);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("TAVRO_AUDIO", "none", 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen(home.file("err.txt").c_str(), "w", stderr);
        const std::string command = (prefix.path() / "games/tavro-play").string();
        ::execl(command.c_str(), "tavro-play", "anim.flc", "-m65535", "-t200",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    XSetErrorHandler(x_screen::ignoreErrors);
    Display* x = XOpenDisplay(display.c_str());
    ASSERT_NE(x, nullptr);
    std::vector<Window> windows;
    const bool shown = waitFor([&] {
        windows = x_screen::viewableTopWindows(x);
        return !windows.empty();
    });
    const fs::path shots = home.path() / "Pictures/Screenshots";
    bool saved = false;
    if (shown) {
        x_screen::typeInto(x, windows.front(), XK_F12);
        saved = waitFor([&] { return fs::exists(shots / "play-0001.png"); });
        x_screen::typeInto(x, windows.front(), XK_Escape);
    } else {
        ::kill(player, SIGTERM);
    }
    int status = 0;
    ::waitpid(player, &status, 0);
    XCloseDisplay(x);

    ASSERT_TRUE(shown) << "the player's window: " << home.read("err.txt");
    EXPECT_TRUE(saved) << home.read("err.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << home.read("err.txt");
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(shots, error))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"play-0001.png"});
    EXPECT_EQ(home.read("err.txt"),
              "tavro-play: screenshot saved to " + (shots / "play-0001.png").string() + "\n");
}

}  // namespace
