/*
 * Turns SDL's key and text events into key actions: BIOS pairs of character and scan code, or
 * commands such as a screenshot. A press whose result is fixed gives its action at once; for
 * others last_ keeps the scan code until the text event brings the layout's character, which is
 * converted to code page 437. last_ also says when that text is to be dropped, and holds back a
 * right Alt press until it is clear whether it was AltGr. So events must come in SDL's order, and
 * finish() lets out a press still held back when no event follows.
 */
#include "platform/backends/sdl/key_translator.h"

#include <optional>
#include <string_view>

#include "image/font8x8.h"

namespace platform::sdl {
namespace {

using Kind = KeyAction::Kind;

struct ScanPair {
    SDL_Scancode key;
    std::uint8_t scan;
};

// Set-1 scan codes by key position. The letters follow the US layout's positions.
// clang-format off
constexpr ScanPair scanTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    // The BIOS reports the enhanced keyboard's F11 and F12 as 85h and 86h, and the grey keys
    // with the codes of their keypad twins.
    {SDL_SCANCODE_F11, 0x85}, {SDL_SCANCODE_F12, 0x86}, {SDL_SCANCODE_KP_ENTER, 0x1C},
    {SDL_SCANCODE_KP_DIVIDE, 0x35}, {SDL_SCANCODE_HOME, 0x47}, {SDL_SCANCODE_UP, 0x48},
    {SDL_SCANCODE_PAGEUP, 0x49}, {SDL_SCANCODE_LEFT, 0x4B}, {SDL_SCANCODE_RIGHT, 0x4D},
    {SDL_SCANCODE_END, 0x4F}, {SDL_SCANCODE_DOWN, 0x50}, {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52}, {SDL_SCANCODE_DELETE, 0x53},
};
// clang-format on

// The cursor keys, their keypad twins (without Num Lock) and what Ctrl makes of them.
struct NavKey {
    SDL_Scancode key;
    SDL_Scancode keypad;
    std::uint8_t scan;
    std::uint8_t ctrlScan;
};
constexpr NavKey navTable[] = {
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, 0x52, 0x92},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, 0x53, 0x93},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, 0x47, 0x77},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, 0x4F, 0x75},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, 0x49, 0x84},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, 0x51, 0x76},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 0x48, 0x8D},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 0x50, 0x91},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, 0x4B, 0x73},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 0x4D, 0x74},
};

// The US layout: unshifted and shifted characters of the keys that type.
struct UsKey {
    // Either character leads to the same key: '1' and '!' both end at scan code 02h.
    char plain;
    char shifted;
    SDL_Scancode key;
};
// clang-format off
constexpr UsKey usTable[] = {
    {'1', '!', SDL_SCANCODE_1}, {'2', '@', SDL_SCANCODE_2}, {'3', '#', SDL_SCANCODE_3},
    {'4', '$', SDL_SCANCODE_4}, {'5', '%', SDL_SCANCODE_5}, {'6', '^', SDL_SCANCODE_6},
    {'7', '&', SDL_SCANCODE_7}, {'8', '*', SDL_SCANCODE_8}, {'9', '(', SDL_SCANCODE_9},
    {'0', ')', SDL_SCANCODE_0}, {'-', '_', SDL_SCANCODE_MINUS}, {'=', '+', SDL_SCANCODE_EQUALS},
    {'[', '{', SDL_SCANCODE_LEFTBRACKET}, {']', '}', SDL_SCANCODE_RIGHTBRACKET},
    {'\\', '|', SDL_SCANCODE_BACKSLASH}, {';', ':', SDL_SCANCODE_SEMICOLON},
    {'\'', '"', SDL_SCANCODE_APOSTROPHE}, {'`', '~', SDL_SCANCODE_GRAVE},
    {',', '<', SDL_SCANCODE_COMMA}, {'.', '>', SDL_SCANCODE_PERIOD},
    {'/', '?', SDL_SCANCODE_SLASH}, {' ', ' ', SDL_SCANCODE_SPACE},
};
// clang-format on

bool isLetter(SDL_Scancode key) {
    return key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z;
}
bool isDigit(SDL_Scancode key) {
    // SDL numbers the top row 1 to 9 and then 0, so 0 ends the range.
    return key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0;
}

char32_t lowerAscii(char32_t ch) {
    // Needed for comparing with SDL's key symbols, which are lower-case for letters while the text
    // may be a capital.
    return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch;
}

KeyAction keyAction(std::uint8_t ascii, std::uint8_t scan) {
    return {Kind::Key, {ascii, scan}};
}

// Keys that have no character of their own, or whose character the BIOS makes itself.
std::optional<BiosKey> specialKey(SDL_Scancode key, bool shift, bool ctrl, bool alt, bool numLock) {
    // Function keys have one code for each modifier, Alt first.
    auto functionKey = [&](int plain, int shifted, int control, int alternate, int offset) {
        // Ctrl+F3 is 5Eh + 2 = 60h; with Alt held as well it is 68h + 2 = 6Ah.
        const int scan = alt ? alternate : ctrl ? control : shift ? shifted : plain;
        return BiosKey{0, static_cast<std::uint8_t>(scan + offset)};
    };
    switch (key) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return BiosKey{static_cast<std::uint8_t>(ctrl ? 10 : 13), 0x1C};
        case SDL_SCANCODE_ESCAPE:
            return BiosKey{27, 0x01};
        case SDL_SCANCODE_BACKSPACE:
            return BiosKey{static_cast<std::uint8_t>(ctrl ? 127 : 8), 0x0E};
        case SDL_SCANCODE_TAB:
            // Shift+Tab keeps the scan code of Tab and differs by its character 0.
            return BiosKey{static_cast<std::uint8_t>(shift ? 0 : 9), 0x0F};
        case SDL_SCANCODE_F11:
            return functionKey(0x85, 0x87, 0x89, 0x8B, 0);
        default:
            break;
    }
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) {
        return functionKey(0x3B, 0x54, 0x5E, 0x68, key - SDL_SCANCODE_F1);
    }
    for (const NavKey& nav : navTable) {
        // With Num Lock on, a keypad key is passed over here so that its digit can come from the
        // text event. Shift and Alt make no difference to these keys.
        if (key == nav.key || (key == nav.keypad && !numLock)) {
            return BiosKey{0, ctrl ? nav.ctrlScan : nav.scan};
        }
    }
    return std::nullopt;
}

// Ctrl with a letter gives the control codes 1..26 (the letter as the layout has it).
std::optional<BiosKey> controlKey(SDL_Keycode sym, SDL_Scancode key, std::uint8_t scan) {
    // The symbol comes first so that the layout's letter counts: on a German keyboard the key at
    // the US Y gives 'z', so code 26 with scan code 15h.
    if (sym >= 'a' && sym <= 'z') return BiosKey{static_cast<std::uint8_t>(sym - 'a' + 1), scan};
    // Layouts without Latin letters, such as Cyrillic ones, fall back to the key's US position.
    if (isLetter(key)) return BiosKey{static_cast<std::uint8_t>(key - SDL_SCANCODE_A + 1), scan};
    switch (key) {
        case SDL_SCANCODE_2:
            // These follow ASCII, where a control code is the low five bits of a character: '[' is
            // 5Bh and gives 1Bh, '@' on the 2 key is 40h and gives 0.
            return BiosKey{0, 0x03};
        case SDL_SCANCODE_6:
            return BiosKey{0x1E, scan};
        case SDL_SCANCODE_MINUS:
            return BiosKey{0x1F, scan};
        case SDL_SCANCODE_LEFTBRACKET:
            return BiosKey{0x1B, scan};
        case SDL_SCANCODE_RIGHTBRACKET:
            return BiosKey{0x1D, scan};
        case SDL_SCANCODE_BACKSLASH:
            return BiosKey{0x1C, scan};
        case SDL_SCANCODE_SPACE:
            return BiosKey{0x20, scan};
        default:
            return std::nullopt;
    }
}

// Alt with a letter gives no character and the letter's scan code; the top row gives
// 78h..83h.
std::optional<BiosKey> altKey(SDL_Scancode key, std::uint8_t scan) {
    if (isLetter(key)) return BiosKey{0, scan};
    // Alt+1 gives 78h and Alt+0, last in SDL's order, 78h + 9 = 81h; minus and equals carry on
    // from there.
    if (isDigit(key)) return BiosKey{0, static_cast<std::uint8_t>(0x78 + (key - SDL_SCANCODE_1))};
    if (key == SDL_SCANCODE_MINUS) return BiosKey{0, 0x82};
    if (key == SDL_SCANCODE_EQUALS) return BiosKey{0, 0x83};
    // Other keys have no Alt code here and are left to the text event.
    return std::nullopt;
}

// The code points of UTF-8 text; malformed bytes are skipped.
std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length: 110 is two bytes, 1110 three, 11110 four. Zero
        // marks a stray continuation byte or an invalid lead.
        const int length = lead < 0x80       ? 1
                           : lead >> 5 == 6  ? 2
                           : lead >> 4 == 14 ? 3
                           : lead >> 3 == 30 ? 4
                                             : 0;
        // The check on the length keeps the reads below within the text when its last sequence is
        // cut off.
        if (length == 0 || i + length > text.size()) {
            ++i;
            continue;
        }
        // The mask leaves the lead byte's data bits: 1Fh, 0Fh or 07h for two, three or four bytes.
        // C3h A9h gives 3, then 3 << 6 | 29h = E9h.
        char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
        bool ok = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            ok = ok && (next & 0xC0) == 0x80;
            ch = ch << 6 | (next & 0x3F);
        }
        if (ok) out.push_back(ch);
        // After a bad sequence just the lead byte is skipped, so a good character starting inside
        // it is still found.
        i += ok ? length : 1;
    }
    return out;
}

}  // namespace

std::uint8_t biosScanCode(SDL_Scancode scancode) {
    for (const ScanPair& pair : scanTable) {
        if (pair.key == scancode) return pair.scan;
    }
    return 0;
}

// Gives text that came without a key press the scan code it would have on a US keyboard; a
// character that layout lacks, such as é, gives 0.
std::uint8_t usScanCode(char32_t ch) {
    if (ch >= 'a' && ch <= 'z') return biosScanCode(SDL_Scancode(SDL_SCANCODE_A + (ch - 'a')));
    if (ch >= 'A' && ch <= 'Z') return biosScanCode(SDL_Scancode(SDL_SCANCODE_A + (ch - 'A')));
    for (const UsKey& key : usTable) {
        if (ch == static_cast<char32_t>(key.plain) || ch == static_cast<char32_t>(key.shifted)) {
            return biosScanCode(key.key);
        }
    }
    return 0;
}

void KeyTranslator::take(const SDL_Event& event, std::vector<KeyAction>& out) {
    switch (event.type) {
        case SDL_KEYDOWN: {
            // A press still held back got no text; it goes out first so that the keys keep their
            // order.
            resolveAlt(out);
            const std::size_t first = out.size();
            const bool repeat = event.key.repeat != 0;
            keyDown(event.key.keysym, repeat, out);
            // Set after keyDown(), which replaces last_ as a whole; text() reads it when the
            // character comes.
            last_.repeat = repeat;
            markRepeats(out, first, repeat);
            break;
        }
        case SDL_KEYUP:
            resolveAlt(out);
            break;
        case SDL_TEXTINPUT:
            text(event.text.text, out);
            break;
        default:
            break;
    }
}

void KeyTranslator::finish(std::vector<KeyAction>& out) {
    resolveAlt(out);
}

void KeyTranslator::resolveAlt(std::vector<KeyAction>& out) {
    if (last_.pending != Pending::AltOrText) return;
    out.push_back({Kind::Key, last_.alt, last_.repeat});
    // Text that still follows must not type the press a second time.
    last_.pending = Pending::Swallow;
}

void KeyTranslator::keyDown(const SDL_Keysym& keysym, bool repeat, std::vector<KeyAction>& out) {
    const SDL_Scancode key = keysym.scancode;
    const bool shift = keysym.mod & KMOD_SHIFT;
    const bool ctrl = keysym.mod & KMOD_CTRL;
    const bool leftAlt = keysym.mod & KMOD_LALT;
    const bool alt = keysym.mod & KMOD_ALT;
    // Holds for the early returns below: their action is already sent, or there is none, so text
    // from the same press is dropped. The right Alt case and the last line replace it.
    last_ = {Pending::Swallow};
    if (key == SDL_SCANCODE_F12) {
        // Commands ignore auto-repeat, so holding F12 asks for one screenshot.
        if (!repeat) out.push_back({Kind::Screenshot});
        return;
    }
    if (key == SDL_SCANCODE_F11) {
        if (!repeat) out.push_back({Kind::ToggleRecording});
        return;
    }
    if (alt && (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER)) {
        if (!repeat) out.push_back({Kind::ToggleFullscreen});
        return;
    }
    // Comes before the Ctrl and Alt branches because these keys settle the modifiers themselves:
    // Ctrl+Left is scan code 73h.
    if (auto special = specialKey(key, shift, ctrl, alt, keysym.mod & KMOD_NUM)) {
        out.push_back({Kind::Key, *special});
        return;
    }
    const std::uint8_t scan = biosScanCode(key);
    if (ctrl && !alt) {
        if (auto control = controlKey(keysym.sym, key, scan)) out.push_back({Kind::Key, *control});
        // Returns even without a control code, so Ctrl with such a key gives nothing.
        return;
    }
    // Ctrl+Alt is how some layouts report AltGr: such presses make text.
    if (auto altCombination = altKey(key, scan); altCombination && alt && !ctrl) {
        // Left Alt is not taken for AltGr, even with right Alt down too, so there is nothing to
        // wait for.
        if (leftAlt) {
            out.push_back({Kind::Key, *altCombination});
        } else {
            // Right Alt is AltGr on many layouts; which one it is shows in the text it makes.
            last_ = {Pending::AltOrText, scan, *altCombination, keysym.sym};
        }
        return;
    }
    // The A key leaves scan code 1Eh here, and the text "a" then makes the pair 61h, 1Eh.
    last_ = {Pending::Text, scan};
}

void KeyTranslator::text(const char* utf8, std::vector<KeyAction>& out) {
    const Last last = last_;
    // Cleared at once, so what was noted for a press serves one text event.
    last_ = {};
    if (last.pending == Pending::Swallow) return;
    const std::size_t first = out.size();
    textActions(last, utf8, out);
    markRepeats(out, first, last.pending != Pending::None && last.repeat);
}

// `first` is the length of `out` before the caller added to it, so earlier actions keep their
// flags. Commands are left alone.
void KeyTranslator::markRepeats(std::vector<KeyAction>& out, std::size_t first, bool repeat) {
    for (std::size_t i = first; i < out.size(); ++i)
        if (out[i].kind == Kind::Key) out[i].repeat = repeat;
}

void KeyTranslator::textActions(const Last& last, const char* utf8, std::vector<KeyAction>& out) {
    const std::vector<char32_t> chars = decodeUtf8(utf8);
    // Right Alt that makes just the key's own letter was plain Alt and gives the Alt code. On a
    // German layout right Alt+Q makes '@', which differs from 'q' and is typed as a character with
    // scan code 10h.
    if (last.pending == Pending::AltOrText && chars.size() == 1 &&
        lowerAscii(chars[0]) == static_cast<char32_t>(last.sym)) {
        out.push_back({Kind::Key, last.alt});
        return;
    }
    const bool paired = last.pending != Pending::None;
    for (char32_t ch : chars) {
        const std::optional<std::uint8_t> code = image::unicodeToCp437(ch);
        // Characters that code page 437 lacks are dropped, as is code 0, which would read as a key
        // without a character.
        if (!code || *code == 0) continue;
        out.push_back(keyAction(*code, paired ? last.scan : usScanCode(ch)));
    }
}

}  // namespace platform::sdl
