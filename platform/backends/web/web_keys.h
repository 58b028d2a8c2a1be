// The browser's key presses as the keys the PC BIOS reports on a US keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine/bios_key.h"

namespace platform::web {

// One keydown as the page saw it: KeyboardEvent.code (the key's place), KeyboardEvent.key
// (what the layout makes of it) and the modifiers.
struct KeyPress {
    std::string_view code;
    std::string_view key;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;
};

// What a press asks for: a key for the BIOS buffer, or one of the page's own keys.
struct KeyAction {
    enum class Kind { Key, Screenshot, ToggleRecording, ToggleFullscreen };
    Kind kind = Kind::Key;
    BiosKey key{};
    bool operator==(const KeyAction&) const = default;
};

// As the window does it: the scan code comes from the key's place, so the game's keys sit
// where they sit on a US keyboard whatever the layout; a printable character comes from the
// layout (the character on the key, Shift and AltGr applied), so setup's answers are typed as
// the user reads them. Keys without a character, and Ctrl and Alt combinations, are made from
// the place alone. Nothing for a key the PC does not have (a lone Shift, a media key).
std::optional<KeyAction> translateKey(const KeyPress& press);

// The scan code of the key at `code`'s place (0 when the PC has none there).
std::uint8_t scanCodeOf(std::string_view code);

}  // namespace platform::web
