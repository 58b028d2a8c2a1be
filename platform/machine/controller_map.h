// What the buttons of a game controller type: each button gives one key of the PC's keyboard,
// chosen per program (its defaults suit that program's screens) and changeable in the host
// settings. The d-pad and the left stick give the arrow keys.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/bios_key.h"

namespace platform {

// The buttons of a game controller as SDL's game-controller API names them, in its order, and
// the two triggers, which count as buttons once pulled past half-way.
enum class ControllerButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Misc1,
    Paddle1,
    Paddle2,
    Paddle3,
    Paddle4,
    Touchpad,
    LeftTrigger,
    RightTrigger,
};
inline constexpr int controllerButtonCount = 23;

// The name of a button in the settings file ("a", "start", "leftshoulder", "dpup", ...).
std::string_view controllerButtonName(ControllerButton button);
// The button of a name, in any letter case; nothing for an unknown name.
std::optional<ControllerButton> controllerButtonNamed(std::string_view name);

// The key each button gives; nothing for a button that gives none.
using ControllerKeys = std::array<std::optional<BiosKey>, controllerButtonCount>;
inline std::optional<BiosKey>& keyOf(ControllerKeys& keys, ControllerButton button) {
    return keys[static_cast<int>(button)];
}
inline const std::optional<BiosKey>& keyOf(const ControllerKeys& keys, ControllerButton button) {
    return keys[static_cast<int>(button)];
}

// What the settings file says about the buttons, as written there: for each button a key
// name of the input script's kind ("Space", "Enter", "+"), "" for no key, or nothing when
// the file leaves the button alone.
struct ControllerBindings {
    std::array<std::optional<std::string>, controllerButtonCount> keys;
    bool operator==(const ControllerBindings&) const = default;
    bool empty() const;
};

// The buttons' defaults for a program ("tavro", "play"; others get the d-pad alone).
ControllerKeys defaultControllerKeys(std::string_view program);
// The keys of `bindings` over `keys`. A name that is not a key's leaves the button as it was.
void applyBindings(ControllerKeys& keys, const ControllerBindings& bindings);
// Whether `name` is something a button can be given: a key name of the input script, or ""
// for none.
bool isControllerKeyName(std::string_view name);

}  // namespace platform
