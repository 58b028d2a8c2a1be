// A controller in the game: the main loop in the town on the real clock, a window on a display
// of the test's own and a virtual controller; a d-pad press walks one square, and a held stick
// walks on as a held key does and stops when let go. What the test waits for it waits for by what
// the game does, never by how long it takes: a press is let go as soon as the game has its key.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../support/own_display.h"
#include "../support/test_pc.h"
#include "../support/virtual_pad.h"
#include "game/core/main_program.h"
#include "game/core/state.h"
#include "game/core/timing.h"
#include "game/world/map.h"
#include "platform/backends/backend.h"
#include "platform/pc/pc.h"

namespace {

using platform::ControllerButton;
using testing_pc::keepPumping;
using testing_pc::keepPumpingUntil;

const std::string gameFolder = std::string(TAVRO_GAME_DIR) + "/";

struct Quit {};

class GameWithAController : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(gameFolder + "data/tavro.map"))
            GTEST_SKIP() << "the maps of " << gameFolder << " are not built";
        // A window that loses the focus lets go of what a controller holds: on a display of
        // its own no other test's window takes the focus from it.
        if (testing_pc::ownDisplayName().empty()) GTEST_SKIP() << testing_pc::noOwnDisplay;
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
};

// The town's plaza, where the way down is free for a dozen squares; the view scrolls down
// under the player. Sprites and tiles stay empty (they draw nothing).
void putInTheTown(game::GameState& state) {
    state.DIRECTORY = gameFolder;
    state.LOC = "tavro";
    game::DOMAP(state);
    state.MAPX = 15;
    state.MAPY = 5;
    state.X = 7;
    state.Y = 5;
    state.VISIBLEX = 8;
    state.VISIBLEY = 0;
    state.PUTX = 20 * 7;
    state.PUTY = 20 * 5 - 12;
    state.PRESENT = "";
    state.FACE = "d";
    state.SPEED = 5;
    state.upcalls.QUIT = [](game::GameState&) { throw Quit{}; };
    state.upcalls.SNOOZE = [](game::GameState&) {};
}

TEST_F(GameWithAController, ADpadPressWalksOneSquareAndAHeldStickWalksOnUntilLetGo) {
    platform::PcOptions options = testing_pc::headlessOptions();
    options.clock = platform::ClockKind::Real;
    platform::Pc pc(options);
    platform::BackendOptions window;
    window.title = "controller game test";
    window.controllerKeys = platform::defaultControllerKeys("tavro");
    pc.useBackend(platform::makeWindowBackend(window));
    pc.video().setMode(0x13);
    game::GameState state(pc);
    putInTheTown(state);
    game::DELAY(state.kernel, 25);  // the first call calibrates

    testing_pc::VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    const auto pass = [&] { game::mainLoopPass(state); };
    const auto play = [&](int ms) { keepPumping(ms, pass); };
    const auto playUntil = [&](const std::function<bool()>& done) {
        return keepPumpingUntil(done, pass);
    };
    play(100);

    pad.button(ControllerButton::DpadDown, true);
    const auto keyWaiting = [&] { return pc.keyboard().head() != pc.keyboard().tail(); };
    ASSERT_TRUE(keepPumpingUntil(keyWaiting, [&] { pc.service(); }));
    pad.button(ControllerButton::DpadDown, false);
    ASSERT_TRUE(playUntil([&] { return state.MAPY != 5; }));
    play(600);
    EXPECT_EQ(state.MAPY, 6) << "one press, one square";
    EXPECT_EQ(state.MAPX, 15);

    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    ASSERT_TRUE(playUntil([&] { return state.MAPY >= 6 + 3; })) << "held, the stick walks on";
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    const int letGoAt = state.MAPY;
    play(600);
    EXPECT_LE(state.MAPY, letGoAt + 1) << "let go, the walk stops: no steps piled up";
    EXPECT_EQ(state.MAPX, 15);
}

}  // namespace
