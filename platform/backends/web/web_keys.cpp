/*
 * Turns one browser keydown into the character and scan code pair a BIOS would deliver, or into
 * one of the page's own actions. translateKey tries the cases in a fixed order: the page's keys,
 * the keys settled by place and modifiers alone, Ctrl, Alt, and last the character the layout
 * made. A helper that returns nothing passes the press on to the next case, except that a Ctrl
 * press without Alt ends at controlKey. The tables are constant and nothing is remembered between
 * presses, so the modifiers must come with each one.
 */
#include "platform/backends/web/web_keys.h"

#include <string>
#include <vector>

#include "image/font8x8.h"
#include "platform/machine/key_names.h"

namespace platform::web {

namespace {

using Kind = KeyAction::Kind;

struct Place {
    std::string_view code;
    std::uint8_t scan;
};

// Set-1 scan codes by KeyboardEvent.code, US positions. The enhanced keyboard's F11 and F12
// are 85h and 86h, and the grey keys have the codes of their keypad twins.
// clang-format off
constexpr Place places[] = {
    {"Escape", 0x01}, {"Digit1", 0x02}, {"Digit2", 0x03}, {"Digit3", 0x04}, {"Digit4", 0x05},
    {"Digit5", 0x06}, {"Digit6", 0x07}, {"Digit7", 0x08}, {"Digit8", 0x09}, {"Digit9", 0x0A},
    {"Digit0", 0x0B}, {"Minus", 0x0C}, {"Equal", 0x0D}, {"Backspace", 0x0E}, {"Tab", 0x0F},
    {"KeyQ", 0x10}, {"KeyW", 0x11}, {"KeyE", 0x12}, {"KeyR", 0x13}, {"KeyT", 0x14},
    {"KeyY", 0x15}, {"KeyU", 0x16}, {"KeyI", 0x17}, {"KeyO", 0x18}, {"KeyP", 0x19},
    {"BracketLeft", 0x1A}, {"BracketRight", 0x1B}, {"Enter", 0x1C}, {"KeyA", 0x1E},
    {"KeyS", 0x1F}, {"KeyD", 0x20}, {"KeyF", 0x21}, {"KeyG", 0x22}, {"KeyH", 0x23},
    {"KeyJ", 0x24}, {"KeyK", 0x25}, {"KeyL", 0x26}, {"Semicolon", 0x27}, {"Quote", 0x28},
    {"Backquote", 0x29}, {"Backslash", 0x2B}, {"KeyZ", 0x2C}, {"KeyX", 0x2D}, {"KeyC", 0x2E},
    {"KeyV", 0x2F}, {"KeyB", 0x30}, {"KeyN", 0x31}, {"KeyM", 0x32}, {"Comma", 0x33},
    {"Period", 0x34}, {"Slash", 0x35}, {"NumpadMultiply", 0x37}, {"Space", 0x39},
    {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F}, {"F6", 0x40},
    {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44}, {"Numpad7", 0x47},
    {"Numpad8", 0x48}, {"Numpad9", 0x49}, {"NumpadSubtract", 0x4A}, {"Numpad4", 0x4B},
    {"Numpad5", 0x4C}, {"Numpad6", 0x4D}, {"NumpadAdd", 0x4E}, {"Numpad1", 0x4F},
    {"Numpad2", 0x50}, {"Numpad3", 0x51}, {"Numpad0", 0x52}, {"NumpadDecimal", 0x53},
    {"IntlBackslash", 0x56}, {"F11", 0x85}, {"F12", 0x86}, {"NumpadEnter", 0x1C},
    {"NumpadDivide", 0x35}, {"Home", 0x47}, {"ArrowUp", 0x48}, {"PageUp", 0x49},
    {"ArrowLeft", 0x4B}, {"ArrowRight", 0x4D}, {"End", 0x4F}, {"ArrowDown", 0x50},
    {"PageDown", 0x51}, {"Insert", 0x52}, {"Delete", 0x53},
};
// clang-format on

// The cursor keys, their keypad twins (without Num Lock) and what Ctrl makes of them.
struct NavKey {
    std::string_view code;
    // Matches only while Num Lock is off. With it on, Numpad7 goes on to the character path and
    // types "7", still with scan code 47h from the places table.
    std::string_view keypad;
    std::uint8_t scan;
    // Takes the place of `scan` while Ctrl is held: Ctrl+Home gives 77h, not 47h. Shift and Alt
    // change nothing here.
    std::uint8_t ctrlScan;
};
constexpr NavKey navKeys[] = {
    {"Insert", "Numpad0", 0x52, 0x92},    {"Delete", "NumpadDecimal", 0x53, 0x93},
    {"Home", "Numpad7", 0x47, 0x77},      {"End", "Numpad1", 0x4F, 0x75},
    {"PageUp", "Numpad9", 0x49, 0x84},    {"PageDown", "Numpad3", 0x51, 0x76},
    {"ArrowUp", "Numpad8", 0x48, 0x8D},   {"ArrowDown", "Numpad2", 0x50, 0x91},
    {"ArrowLeft", "Numpad4", 0x4B, 0x73}, {"ArrowRight", "Numpad6", 0x4D, 0x74},
};

// The exact length lets callers read code[3] as the letter; isDigit does the same for code[5].
bool isLetter(std::string_view code) {
    return code.size() == 4 && code.substr(0, 3) == "Key";
}
bool isDigit(std::string_view code) {
    return code.size() == 6 && code.substr(0, 5) == "Digit";
}

// Keys with no character of their own, or whose character the BIOS makes itself.
std::optional<BiosKey> specialKey(const KeyPress& press) {
    const std::string_view code = press.code;
    // Alt wins over Ctrl and Ctrl over Shift when several are held. The offset is the key's
    // distance from F1, so Ctrl+F3 is 5Eh + 2 = 60h and Alt+F10 is 68h + 9 = 71h.
    auto byModifier = [&](int plain, int shifted, int control, int alternate, int offset) {
        const int scan = press.alt     ? alternate
                         : press.ctrl  ? control
                         : press.shift ? shifted
                                       : plain;
        return BiosKey{0, static_cast<std::uint8_t>(scan + offset)};
    };
    // Alt+Enter does not get this far, because translateKey has already taken it for full screen.
    if (code == "Enter" || code == "NumpadEnter")
        return BiosKey{static_cast<std::uint8_t>(press.ctrl ? 10 : 13), 0x1C};
    if (code == "Escape") return BiosKey{27, 0x01};
    if (code == "Backspace") return BiosKey{static_cast<std::uint8_t>(press.ctrl ? 127 : 8), 0x0E};
    // Shift+Tab has no character; a program knows it by scan code 0Fh with character 0.
    if (code == "Tab") return BiosKey{static_cast<std::uint8_t>(press.shift ? 0 : 9), 0x0F};
    // Requiring digits after the F keeps other names away from stoi, which throws when it finds no
    // number. F13 and above pass this test but fail the range below and are passed on.
    if (code.size() >= 2 && code[0] == 'F' &&
        code.find_first_not_of("0123456789", 1) == code.npos) {
        const int number = std::stoi(std::string(code.substr(1)));
        if (number >= 1 && number <= 10) return byModifier(0x3B, 0x54, 0x5E, 0x68, number - 1);
    }
    for (const NavKey& nav : navKeys)
        if (code == nav.code || (code == nav.keypad && !press.numLock))
            return BiosKey{0, press.ctrl ? nav.ctrlScan : nav.scan};
    return std::nullopt;
}

// Ctrl with a letter gives the control codes 1..26.
std::optional<BiosKey> controlKey(const KeyPress& press, std::uint8_t scan) {
    // The letter is read from the key's place, not from the layout's character: KeyC gives 'C' -
    // 'A' + 1 = 3 whatever is printed on the key.
    if (isLetter(press.code))
        return BiosKey{static_cast<std::uint8_t>(press.code[3] - 'A' + 1), scan};
    // The control character here is 0 itself, so only the scan code tells this key from others
    // without a character.
    if (press.code == "Digit2") return BiosKey{0, 0x03};
    if (press.code == "Digit6") return BiosKey{0x1E, scan};
    if (press.code == "Minus") return BiosKey{0x1F, scan};
    if (press.code == "BracketLeft") return BiosKey{0x1B, scan};
    if (press.code == "BracketRight") return BiosKey{0x1D, scan};
    if (press.code == "Backslash") return BiosKey{0x1C, scan};
    if (press.code == "Space") return BiosKey{0x20, scan};
    return std::nullopt;
}

// Alt with a letter gives no character and the letter's scan code; the top row 78h..83h.
std::optional<BiosKey> altKey(const KeyPress& press, std::uint8_t scan) {
    if (isLetter(press.code)) return BiosKey{0, scan};
    if (isDigit(press.code)) {
        // The digits run in keyboard order, with 0 after 9: 1 gives 78h, 9 gives 80h and 0 gives
        // 81h. Minus and Equal carry the row on to 83h.
        const int digit = press.code[5] - '0';
        return BiosKey{0, static_cast<std::uint8_t>(0x78 + (digit == 0 ? 9 : digit - 1))};
    }
    if (press.code == "Minus") return BiosKey{0, 0x82};
    if (press.code == "Equal") return BiosKey{0, 0x83};
    return std::nullopt;
}

// The one character of a KeyboardEvent.key ("a", "é"), or 0 for a named key ("Shift").
char32_t singleCharacter(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    // The first byte of a UTF-8 character tells its length in its high bits.
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
    // A named key starts with an ASCII letter, so its expected length is 1 and the longer text is
    // refused here.
    if (text.size() != length) return 0;
    // The mask keeps the lead byte's payload and each later byte adds six bits. For "é" (C3h A9h)
    // the length is 2, the lead gives 3, and 3 << 6 | 29h is E9h.
    char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) ch = ch << 6 | (text[k] & 0x3F);
    return ch;
}

}  // namespace

std::uint8_t scanCodeOf(std::string_view code) {
    // No entry has scan code 0, so 0 can stand for "not found".
    for (const Place& place : places)
        if (place.code == code) return place.scan;
    return 0;
}

std::optional<KeyAction> translateKey(const KeyPress& press) {
    if (press.code == "F12") return KeyAction{Kind::Screenshot};
    if (press.code == "F11") return KeyAction{Kind::ToggleRecording};
    // This must come before specialKey, which would return a plain Enter without looking at Alt.
    if (press.alt && (press.code == "Enter" || press.code == "NumpadEnter"))
        return KeyAction{Kind::ToggleFullscreen};
    if (auto special = specialKey(press)) return KeyAction{Kind::Key, *special};
    const std::uint8_t scan = scanCodeOf(press.code);
    if (press.ctrl && !press.alt) {
        if (auto control = controlKey(press, scan)) return KeyAction{Kind::Key, *control};
        // A combination without a control code is dropped here; otherwise Ctrl+1 would go on and
        // type "1".
        return std::nullopt;
    }
    const char32_t ch = singleCharacter(press.key);
    // Alt alone; Ctrl+Alt is how some systems report AltGr, which makes text.
    if (press.alt && !press.ctrl && (ch == 0 || ch < 0x80)) {
        // When altKey has no answer the press falls through and types its character. A character
        // of 80h or above skips altKey altogether, since there Alt has served to make text.
        if (auto alternate = altKey(press, scan)) return KeyAction{Kind::Key, *alternate};
    }
    // Named keys that nothing above claimed, such as a lone Shift, end here.
    if (ch == 0) return std::nullopt;
    // A character outside code page 437 cannot be put in a BIOS key, so the press is dropped.
    const std::optional<std::uint8_t> code = image::unicodeToCp437(ch);
    if (!code || *code == 0) return std::nullopt;
    // A key the PC has no place for (a layout's extra key) types with its US place's code.
    std::uint8_t place = scan;
    // The place stays 0 when the US keyboard has no key for the character either; the character is
    // still delivered.
    if (place == 0)
        if (auto us = keyForCharacter(*code)) place = us->scan;
    return KeyAction{Kind::Key, {*code, place}};
}

}  // namespace platform::web
