// The browser's game controllers (the Gamepad API's standard layout) as keys, with the window's
// rules (platform/backends/pad_rules.h): each button the key the program's controller map gives
// it, the d-pad and the left stick the arrow keys, a held button or direction repeating as a
// held key does.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/backends/pad_rules.h"
#include "platform/machine/controller_map.h"

namespace platform::web {

// Buttons read from a pad: the standard layout's 17 and a few that some pads add.
inline constexpr int padButtons = 24;

// The standard layout's triggers, which report how far they are pulled.
inline constexpr int triggerButtons[2] = {6, 7};

// One pad as the page read it: its index, its buttons (the triggers' places aside), how far
// the two triggers are pulled (0..32767) and the left stick, -32768..32767.
struct PadState {
    int index = 0;
    std::array<bool, padButtons> buttons{};
    std::array<int, 2> triggers{};
    int x = 0, y = 0;
};

// A key made by a pad: `repeat` when made by holding (the PC drops it while the BIOS buffer is
// full, so walking never piles up steps).
struct PadKey {
    BiosKey key;
    bool repeat = false;
    bool operator==(const PadKey&) const = default;
};

// The controller button at a standard-layout button index, if any.
std::optional<ControllerButton> standardButton(int index);

class Gamepads {
public:
    explicit Gamepads(const ControllerKeys& keys) : keys_(keys) {}
    // Takes the pads as they are at host time `nowMs`; new presses and due repeats go to `out`.
    // A pad that is not in `pads` was pulled out.
    void take(const std::vector<PadState>& pads, std::uint64_t nowMs, std::vector<PadKey>& out);
    // Forgets what is held (the page was away): nothing repeats until pressed again.
    void release();

private:
    struct Pad {
        std::array<bool, padButtons> buttons{};
        std::array<bool, 2> triggers{};
        StickDirection stick = StickDirection::None;
    };
    // What repeats is a button index, or the stick.
    static constexpr int stickSource = padButtons;
    void press(int pad, int source, BiosKey key, std::uint64_t nowMs, std::vector<PadKey>& out);

    ControllerKeys keys_;
    std::map<int, Pad> pads_;
    HeldPadKey held_;
};

}  // namespace platform::web
