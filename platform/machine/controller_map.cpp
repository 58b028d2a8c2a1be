#include "platform/machine/controller_map.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/machine/key_names.h"

namespace platform {

namespace {

using Button = ControllerButton;

constexpr std::array<std::string_view, controllerButtonCount> buttonNames{
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "misc1",
    "paddle1",
    "paddle2",
    "paddle3",
    "paddle4",
    "touchpad",
    "lefttrigger",
    "righttrigger",
};

bool sameNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

using Default = std::pair<Button, const char*>;

// Both programs walk and choose with the d-pad.
constexpr Default dpad[] = {
    {Button::DpadUp, "Up"},
    {Button::DpadDown, "Down"},
    {Button::DpadLeft, "Left"},
    {Button::DpadRight, "Right"},
};
// The game: A is the action button and, like Start, goes on from a screen that waits for a
// key and selects in the title menu; Back quits as Esc does. X, Y and B type their letters,
// which on the title menu restore the palette and tint it yellow or blue and elsewhere only
// go on from a waiting screen, so no face button can end the game by accident.
constexpr Default tavroButtons[] = {
    {Button::A, "Space"}, {Button::B, "b"},         {Button::X, "x"},
    {Button::Y, "y"},     {Button::Start, "Enter"}, {Button::Back, "Esc"},
};
// The player: A pauses and steps (Space), B stops (Esc), X and Y show the header bar and the
// information box (H, I), the shoulders lower and raise the delay (-, +), Start sets or clears
// the pause after every frame (P) and Back steps back a frame while paused (B).
constexpr Default playButtons[] = {
    {Button::A, "Space"}, {Button::B, "Esc"},          {Button::X, "h"},
    {Button::Y, "i"},     {Button::LeftShoulder, "-"}, {Button::RightShoulder, "+"},
    {Button::Start, "p"}, {Button::Back, "b"},
};

template <std::size_t N>
void give(ControllerKeys& keys, const Default (&defaults)[N]) {
    for (const auto& [button, name] : defaults) keyOf(keys, button) = keyFromName(name);
}

}  // namespace

std::string_view controllerButtonName(ControllerButton button) {
    return buttonNames[static_cast<int>(button)];
}

std::optional<ControllerButton> controllerButtonNamed(std::string_view name) {
    for (int i = 0; i < controllerButtonCount; ++i)
        if (sameNoCase(name, buttonNames[i])) return static_cast<ControllerButton>(i);
    return std::nullopt;
}

bool ControllerBindings::empty() const {
    return std::none_of(keys.begin(), keys.end(), [](const auto& key) { return key.has_value(); });
}

ControllerKeys defaultControllerKeys(std::string_view program) {
    ControllerKeys keys{};
    give(keys, dpad);
    if (program == "tavro") give(keys, tavroButtons);
    if (program == "play") give(keys, playButtons);
    return keys;
}

void applyBindings(ControllerKeys& keys, const ControllerBindings& bindings) {
    for (int i = 0; i < controllerButtonCount; ++i) {
        const auto& name = bindings.keys[i];
        if (!name) continue;
        if (name->empty()) {
            keys[i].reset();
        } else if (const auto key = keyFromName(*name)) {
            keys[i] = key;
        }
    }
}

bool isControllerKeyName(std::string_view name) {
    return name.empty() || keyFromName(name).has_value();
}

}  // namespace platform
