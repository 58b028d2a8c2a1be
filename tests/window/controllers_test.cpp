// Game-controller events as keys: what each button and the stick give, the dead zone, and the
// repeats of what is held. Pure translation of SDL events made here: no display needed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/sdl/controllers.h"
#include "platform/machine/controller_map.h"

namespace platform::sdl {
// Internal: the key translator's test prints its own actions.
static void PrintTo(const KeyAction& a, std::ostream* out) {
    *out << "{ascii " << int(a.key.ascii) << ", scan " << std::hex << int(a.key.scan) << std::dec
         << (a.repeat ? ", repeat}" : "}");
}
}  // namespace platform::sdl

namespace {

using platform::BiosKey;
using platform::ControllerButton;
using platform::sdl::controllerRepeatDelayMs;
using platform::sdl::controllerRepeatIntervalMs;
using platform::sdl::Controllers;
using platform::sdl::KeyAction;

// A BiosKey here is the ASCII byte followed by the scan code. Arrows have no character, so their
// first byte is 0 and the scan code alone tells them apart.
constexpr BiosKey up{0, 0x48}, down{0, 0x50}, left{0, 0x4B}, right{0, 0x4D};
constexpr BiosKey space{32, 0x39}, enter{13, 0x1C}, esc{27, 0x01};
// The instance id carried by the events made below. The removal event in a later test must name
// the same id, or it would speak of a different controller.
constexpr SDL_JoystickID pad = 7;

KeyAction press(BiosKey key) {
    return {KeyAction::Kind::Key, key, false};
}
// The true flag is what sets a repeat of a held key apart from a new press of it; kind and key
// stay the same.
KeyAction repeat(BiosKey key) {
    return {KeyAction::Kind::Key, key, true};
}

// The button's position goes in twice, as the event type and as the state field, the way SDL fills
// them. Triggers can't be made this way: SDL reports them as axes, so they go through axisEvent.
SDL_Event buttonEvent(ControllerButton button, bool down, SDL_JoystickID which = pad) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = which;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// Carries a single axis, so a stick position takes two of these events. Positive y means down, and
// the value has to lie in -32768 to 32767 because it is cut to 16 bits.
SDL_Event axisEvent(SDL_GameControllerAxis axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

// A controller map of the game's, and what it makes of events at given times.
class Pads : public ::testing::Test {
protected:
    // The vector is new on each call, so the result holds just what this event gave, while what is
    // held stays in pads for the next call. The test supplies the time, which lets it jump over
    // minutes without waiting.
    std::vector<KeyAction> take(const SDL_Event& e, std::uint64_t ms = 0) {
        std::vector<KeyAction> out;
        pads.take(e, ms, &out);
        return out;
    }
    // The x event goes first, so for a moment the map sees the new x with the old y. The answers
    // to both events are joined, so a press from either half shows up in the result.
    std::vector<KeyAction> stick(int x, int y, std::uint64_t ms = 0) {
        std::vector<KeyAction> out = take(axisEvent(SDL_CONTROLLER_AXIS_LEFTX, x), ms);
        const std::vector<KeyAction> more = take(axisEvent(SDL_CONTROLLER_AXIS_LEFTY, y), ms);
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }
    // Asking uses up the repeats due by that time: a second question one millisecond later gives
    // none.
    std::vector<KeyAction> repeatsAt(std::uint64_t ms) {
        std::vector<KeyAction> out;
        pads.repeat(ms, out);
        return out;
    }
    // googletest builds a new fixture for each test, so pads starts with nothing held.
    Controllers pads{platform::defaultControllerKeys("tavro")};
};

TEST_F(Pads, ButtonsGiveTheirKeysOnceAndTheDpadGivesArrows) {
    EXPECT_EQ(take(buttonEvent(ControllerButton::A, true)), std::vector{press(space)});
    EXPECT_EQ(take(buttonEvent(ControllerButton::A, false)), std::vector<KeyAction>{});
    // A was let go above, but Start, Back and the d-pad directions stay down from here on: a held
    // button must not block the key of the next one.
    EXPECT_EQ(take(buttonEvent(ControllerButton::Start, true)), std::vector{press(enter)});
    EXPECT_EQ(take(buttonEvent(ControllerButton::Back, true)), std::vector{press(esc)});
    EXPECT_EQ(take(buttonEvent(ControllerButton::DpadDown, true)), std::vector{press(down)});
    EXPECT_EQ(take(buttonEvent(ControllerButton::DpadLeft, true)), std::vector{press(left)});
    // A button without a key, and one SDL may add later, give nothing.
    EXPECT_EQ(take(buttonEvent(ControllerButton::Guide, true)), std::vector<KeyAction>{});
    SDL_Event unknown = buttonEvent(ControllerButton::A, true);
    // 200 fits the event's byte but names no SDL button, so the map has to cope with a number
    // outside its own range.
    unknown.cbutton.button = 200;
    EXPECT_EQ(take(unknown), std::vector<KeyAction>{});
}

// Where the left stick is, and the arrow it gives from rest.
struct StickCase {
    // Becomes part of the test's name, so it must be unique and keep to letters, digits and
    // underscores.
    const char* name;
    int x, y;
    std::vector<KeyAction> keys;
};

// Joins the helpers of Pads with a table row. Each row runs on its own fixture, so the stick
// starts centred with no direction held.
class Stick : public Pads, public ::testing::WithParamInterface<StickCase> {};

TEST_P(Stick, GivesTheDirectionPushedFurthestOutsideTheDeadZone) {
    EXPECT_EQ(stick(GetParam().x, GetParam().y), GetParam().keys);
}

// A push of 16000 gives nothing and 20000 does. In DownAndALittleRight the x event (12000) is
// still in the dead zone, so only the y event gives a key. FullLeft uses -32768, whose size does
// not fit in 16 signed bits. In ExactDiagonal x alone already gives right, and an equal y does not
// take over.
INSTANTIATE_TEST_SUITE_P(
    Positions, Stick,
    ::testing::Values(StickCase{"AtRest", 0, 0, {}}, StickCase{"InTheDeadZone", 16000, -16000, {}},
                      StickCase{"Right", 20000, 3000, {press(right)}},
                      StickCase{"FullLeft", -32768, 0, {press(left)}},
                      StickCase{"Up", 1000, -20000, {press(up)}},
                      StickCase{"DownAndALittleRight", 12000, 30000, {press(down)}},
                      // The x axis comes first: a diagonal keeps the direction it got first.
                      StickCase{"ExactDiagonal", 30000, 30000, {press(right)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pressing and letting go have different limits, so a stick trembling near one of them gives no
// burst of keys. A third of the full 32767 is about 10922: 12000 is therefore still held, though
// from rest it would be too little to press.
TEST_F(Pads, TheStickKeepsItsDirectionUntilItComesBackWithinAThird) {
    EXPECT_EQ(stick(20000, 0), std::vector{press(right)});
    EXPECT_EQ(stick(12000, 0), std::vector<KeyAction>{}) << "still held: no new press";
    EXPECT_EQ(stick(20000, 0), std::vector<KeyAction>{});
    // Held near the diagonal it stays right, and turns only when pushed clearly down.
    EXPECT_EQ(stick(20000, 25000), std::vector<KeyAction>{});
    // Here y is 2.5 times x and the direction turns; one line up it was only 1.25 times x, which
    // was not enough.
    EXPECT_EQ(stick(12000, 30000), std::vector{press(down)});
    // 5000 is under a third, so down is let go without any key. That is why the 14000 that follows
    // gives nothing, although it would have kept a held direction.
    EXPECT_EQ(stick(0, 5000), std::vector<KeyAction>{});
    EXPECT_EQ(stick(0, 14000), std::vector<KeyAction>{}) << "let go: back in the dead zone";
    EXPECT_EQ(stick(0, 17000), std::vector{press(down)});
}

TEST_F(Pads, TriggersArePressedPastTwoThirdsAndLetGoWithinAThird) {
    platform::ControllerKeys keys = platform::defaultControllerKeys("tavro");
    // The key is set here, so the test does not depend on what the defaults give this trigger.
    keyOf(keys, ControllerButton::RightTrigger) = enter;
    Controllers withTrigger(keys);
    // withTrigger is captured by reference and lives through all the pulls, so each value is
    // judged against the state the last one left.
    auto pull = [&](int value) {
        std::vector<KeyAction> out;
        withTrigger.take(axisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, value), 0, &out);
        return out;
    };
    EXPECT_EQ(pull(16384), std::vector<KeyAction>{}) << "some triggers rest half-way";
    EXPECT_EQ(pull(30000), std::vector{press(enter)});
    // Two thirds of 32767 is about 21845 and one third about 10922. 15000 lies between them, so
    // the trigger stays pressed and the full pull that follows is no new press; the 0 after it
    // does let go.
    EXPECT_EQ(pull(15000), std::vector<KeyAction>{});
    EXPECT_EQ(pull(32767), std::vector<KeyAction>{}) << "not let go in between";
    EXPECT_EQ(pull(0), std::vector<KeyAction>{});
    EXPECT_EQ(pull(30000), std::vector{press(enter)});
    EXPECT_EQ(pull(30000), std::vector<KeyAction>{});
}

TEST_F(Pads, WhatIsHeldRepeatsAfterTheDelayAtTheTypematicRate) {
    // The press at 1000 starts the delay; the first repeat is due exactly at 1000 plus the delay,
    // not a millisecond before.
    take(buttonEvent(ControllerButton::DpadDown, true), 1000);
    EXPECT_EQ(repeatsAt(1000 + controllerRepeatDelayMs - 1), std::vector<KeyAction>{});
    EXPECT_EQ(repeatsAt(1000 + controllerRepeatDelayMs), std::vector{repeat(down)});
    EXPECT_EQ(repeatsAt(1000 + controllerRepeatDelayMs + 1), std::vector<KeyAction>{});
    // Three intervals later, three repeats; a long stall gives no more than the BIOS buffer
    // could take.
    const std::uint64_t later = 1000 + controllerRepeatDelayMs + 3 * controllerRepeatIntervalMs;
    // Parentheses, not braces: this is a vector of three copies. The repeats missed since the last
    // question are all handed over at once.
    EXPECT_EQ(repeatsAt(later), std::vector(3, repeat(down)));
    EXPECT_EQ(repeatsAt(later + 60'000).size(), 16u);
    // Letting go also ends any catching up, so two minutes later there is still nothing due.
    take(buttonEvent(ControllerButton::DpadDown, false), later + 60'000);
    EXPECT_EQ(repeatsAt(later + 120'000), std::vector<KeyAction>{});
}

TEST_F(Pads, OnlyTheLatestPressRepeatsAndLettingGoOfAnotherChangesNothing) {
    stick(0, 30000, 0);
    take(buttonEvent(ControllerButton::A, true), 100);
    // The stick's own first repeat would have been due 100 ms earlier, yet no down arrow appears:
    // the press of A took the repeating over.
    EXPECT_EQ(repeatsAt(100 + controllerRepeatDelayMs), std::vector{repeat(space)});
    stick(0, 0, 700);  // the stick let go: A still repeats
    // One interval after A's first repeat, so the stick's release has not moved A's schedule.
    EXPECT_EQ(repeatsAt(100 + controllerRepeatDelayMs + controllerRepeatIntervalMs),
              std::vector{repeat(space)});
    take(buttonEvent(ControllerButton::A, false), 800);
    EXPECT_EQ(repeatsAt(5000), std::vector<KeyAction>{});
}

TEST_F(Pads, NothingRepeatsOnceLetGoOfUnpluggedOrAway) {
    take(buttonEvent(ControllerButton::DpadUp, true), 0);
    // Forgets what is held without any button-up event, since SDL may never deliver one to a
    // window in the background.
    pads.release();  // the window lost the focus
    EXPECT_EQ(repeatsAt(5000), std::vector<KeyAction>{});
    EXPECT_EQ(stick(0, -30000, 5000), std::vector{press(up)}) << "a stick still pushed";
    pads.release();
    // The direction was forgotten but the stick never moved back to the centre, so the next small
    // movement counts as a new press.
    EXPECT_EQ(take(axisEvent(SDL_CONTROLLER_AXIS_LEFTY, -29000), 6000), std::vector{press(up)})
        << "a stick still pushed after the window came back gives its direction again";

    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    // For a removal SDL puts the instance id here; for an added device the same field is a device
    // index.
    gone.cdevice.which = pad;
    take(gone, 6100);
    EXPECT_EQ(repeatsAt(10'000), std::vector<KeyAction>{});

    // While the window is away presses give nothing and start no repeat.
    pads.take(buttonEvent(ControllerButton::A, true), 11'000, nullptr);
    EXPECT_EQ(repeatsAt(20'000), std::vector<KeyAction>{});
}

// The defaults each program's README table lists.
TEST(ControllerDefaults, SuitEachProgram) {
    const auto tavro = platform::defaultControllerKeys("tavro");
    const auto play = platform::defaultControllerKeys("play");
    // A program name that gets the d-pad arrows but no key for A, as the last check shows.
    const auto other = platform::defaultControllerKeys("setup");
    for (const auto* keys : {&tavro, &play, &other}) {
        EXPECT_EQ(keyOf(*keys, ControllerButton::DpadUp), up);
        EXPECT_EQ(keyOf(*keys, ControllerButton::DpadRight), right);
        // nullopt means that the button has no key, which differs from a BiosKey holding zeros.
        EXPECT_EQ(keyOf(*keys, ControllerButton::Guide), std::nullopt);
    }
    EXPECT_EQ(keyOf(tavro, ControllerButton::A), space);
    EXPECT_EQ(keyOf(tavro, ControllerButton::Start), enter);
    EXPECT_EQ(keyOf(tavro, ControllerButton::Back), esc);
    // B shows why the program's name matters: the letter b in the game, but Esc in play.
    EXPECT_EQ(keyOf(tavro, ControllerButton::B), (BiosKey{'b', 0x30}));
    EXPECT_EQ(keyOf(play, ControllerButton::A), space);
    EXPECT_EQ(keyOf(play, ControllerButton::B), esc);
    EXPECT_EQ(keyOf(play, ControllerButton::X), (BiosKey{'h', 0x23}));
    EXPECT_EQ(keyOf(play, ControllerButton::Y), (BiosKey{'i', 0x17}));
    EXPECT_EQ(keyOf(play, ControllerButton::LeftShoulder), (BiosKey{'-', 0x0C}));
    EXPECT_EQ(keyOf(play, ControllerButton::RightShoulder), (BiosKey{'+', 0x0D}));
    EXPECT_EQ(keyOf(other, ControllerButton::A), std::nullopt);
}

}  // namespace
