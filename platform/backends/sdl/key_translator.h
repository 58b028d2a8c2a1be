// SDL keyboard events as the keys the PC BIOS reports through INT 16h on a US keyboard.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/backends/backend.h"

namespace platform::sdl {

// What a key press asks of the window: a key for the BIOS buffer, or one of the window's
// own keys (F12 takes a screenshot, F11 starts and stops a recording, Alt+Enter switches
// fullscreen).
struct KeyAction {
    enum class Kind { Key, Screenshot, ToggleRecording, ToggleFullscreen };
    Kind kind = Kind::Key;
    BiosKey key{};
    bool repeat = false;  // made by holding the key down (the keyboard's auto-repeat)
    bool operator==(const KeyAction&) const = default;
};

// Printable characters come from SDL's text input, so the host's keyboard layout, Shift and
// AltGr apply; each is paired with the scan code of the key whose press produced it. Keys
// without a character (arrows, function keys, Enter, ...) and Ctrl or Alt combinations are
// translated from the key press itself, and the text that SDL may still send for them is
// dropped. Held keys repeat: SDL's repeated presses pass through like the BIOS typematic,
// marked as repeats (the PC drops them while the BIOS buffer is full).
class KeyTranslator {
public:
    // Takes one event; key presses, releases and text input matter, others are ignored.
    void take(const SDL_Event& event, std::vector<KeyAction>& out);
    // Ends a batch of events: a right-Alt press whose text did not come is an Alt key.
    void finish(std::vector<KeyAction>& out);
    // Forgets a press still waiting for its text (after the window was away).
    void reset() { last_ = {}; }

private:
    // What the text input that follows the latest key press means.
    enum class Pending {
        None,       // no press waiting: text gets a scan code from the US layout
        Text,       // the press makes text: pair it with the press's scan code
        Swallow,    // the press was delivered already: drop its text
        AltOrText,  // right Alt: AltGr when the text differs from the key's own character
    };
    struct Last {
        Pending pending = Pending::None;
        std::uint8_t scan = 0;
        BiosKey alt{};
        SDL_Keycode sym = 0;
        bool repeat = false;
    };
    void keyDown(const SDL_Keysym& keysym, bool repeat, std::vector<KeyAction>& out);
    void text(const char* utf8, std::vector<KeyAction>& out);
    void textActions(const Last& last, const char* utf8, std::vector<KeyAction>& out);
    static void markRepeats(std::vector<KeyAction>& out, std::size_t first, bool repeat);
    void resolveAlt(std::vector<KeyAction>& out);
    Last last_;
};

// The scan code the BIOS reports for a key at this position (0 when it has none).
std::uint8_t biosScanCode(SDL_Scancode scancode);
// The scan code of the US-layout key that types `ch` (0 when none does).
std::uint8_t usScanCode(char32_t ch);

}  // namespace platform::sdl
