// Game controllers in a real window on a display of the test's own, through SDL's virtual
// joysticks: controllers plugged in before and while the window is open, the keys their
// buttons, d-pad and stick give, the repeats of a held direction, and the buttons' keys from
// settings.ini.
// A press is let go as soon as the window has taken it, so however late the test runs no press
// lasts a repeat's delay; the repeats' timing is the fake-clock tests' (controllers_test.cpp).
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/own_display.h"
#include "../support/test_pc.h"
#include "../support/virtual_pad.h"
#include "platform/backends/backend.h"
#include "platform/machine/controller_map.h"
#include "platform/pc/pc.h"

namespace {

using platform::BiosKey;
using platform::ControllerButton;
using testing_pc::keepPumping;
using testing_pc::keepPumpingUntil;
using testing_pc::VirtualPad;

constexpr BiosKey down{0, 0x50}, space{32, 0x39}, enter{13, 0x1C}, esc{27, 0x01};

class Recorder : public platform::EventSink {
public:
    void keyPressed(BiosKey key) override { keys.push_back(key); }
    void keyRepeated(BiosKey key) override { repeats.push_back(key); }
    void closeRequested() override {}
    void screenshotRequested() override {}
    std::vector<BiosKey> keys;
    std::vector<BiosKey> repeats;
};

class ControllerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A window that loses the focus lets go of what a controller holds: on a display of
        // its own no other test's window takes the focus from it.
        if (testing_pc::ownDisplayName().empty()) GTEST_SKIP() << testing_pc::noOwnDisplay;
        // The test's window need not have the focus all the same, and SDL keeps controllers
        // quiet for a program without it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    static std::unique_ptr<platform::Backend> window(const char* program) {
        platform::BackendOptions options;
        options.title = "controller test";
        options.controllerKeys = platform::defaultControllerKeys(program);
        return platform::makeWindowBackend(options);
    }
    // Lets the window see what the controller did.
    void pump(platform::Backend& backend, int ms = 60) {
        keepPumping(ms, [&] { backend.pollEvents(sink); });
    }
    // Pumps until the window has given `count` keys in all.
    bool pumpUntilKeys(platform::Backend& backend, std::size_t count) {
        return keepPumpingUntil([&] { return sink.keys.size() >= count; },
                                [&] { backend.pollEvents(sink); });
    }
    void tap(platform::Backend& backend, VirtualPad& pad, ControllerButton button,
             bool givesAKey = true) {
        const std::size_t before = sink.keys.size();
        pad.button(button, true);
        if (givesAKey)
            EXPECT_TRUE(pumpUntilKeys(backend, before + 1)) << "the press gave no key";
        else
            pump(backend);
        pad.button(button, false);
        pump(backend);
    }
    Recorder sink;
};

// Plugged in while the window is open: the d-pad gives one arrow for one press, and the buttons
// the game's keys.
TEST_F(ControllerWindow, AControllerPluggedInLaterGivesTheGamesKeys) {
    auto backend = window("tavro");
    pump(*backend);
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    pump(*backend);
    tap(*backend, pad, ControllerButton::DpadDown);
    tap(*backend, pad, ControllerButton::A);
    tap(*backend, pad, ControllerButton::Start);
    tap(*backend, pad, ControllerButton::Back);
    tap(*backend, pad, ControllerButton::Guide, false);
    EXPECT_EQ(sink.keys, (std::vector<BiosKey>{down, space, enter, esc}));
    EXPECT_TRUE(sink.repeats.empty());
}

// A stick held down gives the down arrow, then its repeats, as a held key does; let go, they
// stop.
TEST_F(ControllerWindow, AHeldStickRepeatsLikeAHeldKeyUntilLetGo) {
    auto backend = window("tavro");
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    pump(*backend);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
    ASSERT_TRUE(keepPumpingUntil([&] { return sink.repeats.size() >= 3; },
                                 [&] { backend->pollEvents(sink); }))
        << "held, the stick repeats";
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pump(*backend);
    const std::size_t repeats = sink.repeats.size();
    pump(*backend, 200);

    EXPECT_EQ(sink.keys, std::vector<BiosKey>{down});
    EXPECT_EQ(sink.repeats, std::vector<BiosKey>(repeats, down));
    EXPECT_EQ(sink.repeats.size(), repeats) << "repeats after the stick was let go";
}

// Plugged in before the window opens, the controller works from the start, and pulling it out
// while a direction is held stops the repeats.
TEST_F(ControllerWindow, AControllerPluggedInBeforeWorksAndPullingItOutStopsItsRepeats) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    {
        auto pad = std::make_unique<VirtualPad>();
        ASSERT_TRUE(pad->plugged()) << SDL_GetError();
        auto backend = window("play");
        pump(*backend);
        tap(*backend, *pad, ControllerButton::RightShoulder);
        pad->button(ControllerButton::DpadDown, true);
        ASSERT_TRUE(pumpUntilKeys(*backend, 2));
        pad.reset();
        pump(*backend, 700);
        EXPECT_EQ(sink.keys, (std::vector<BiosKey>{{'+', 0x0D}, down}));
        EXPECT_TRUE(sink.repeats.empty());
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// The [controller] section changes the buttons of every program, and [controller.tavro] those
// of the game alone; presses reach the program's BIOS buffer like typed keys.
TEST_F(ControllerWindow, TheSettingsFileChoosesTheButtonsKeys) {
    testing_pc::ScratchFolder folder;
    folder.write("settings.ini",
                 "scale=1\n[controller]\na=Enter\n[controller.tavro]\nx=Esc\n"
                 "[controller.play]\ny=F1\n");
    platform::PcOptions options =
        platform::optionsFrom("tavro", platform::VideoKind::Window, folder.file("settings.ini"));
    options.video = platform::VideoKind::Window;
    options.clock = platform::ClockKind::Virtual;
    options.audio.kind = platform::AudioKind::None;
    platform::Pc pc(options);
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    std::vector<BiosKey> read;
    auto serve = [&] {
        if (const auto key = pc.keyboard().poll()) read.push_back(*key);
    };
    keepPumping(60, serve);
    for (const ControllerButton button :
         {ControllerButton::A, ControllerButton::X, ControllerButton::Y, ControllerButton::B}) {
        const std::size_t before = read.size();
        pad.button(button, true);
        ASSERT_TRUE(keepPumpingUntil([&] { return read.size() > before; }, serve));
        pad.button(button, false);
        keepPumping(60, serve);
    }
    EXPECT_EQ(read, (std::vector<BiosKey>{enter, esc, {'y', 0x15}, {'b', 0x30}}));
}

}  // namespace
