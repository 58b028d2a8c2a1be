// Host key events as the BIOS reports them. Pure translation: no display needed.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/sdl/key_translator.h"

namespace platform::sdl {
// googletest finds this by the argument's namespace, so it must stand in platform::sdl beside
// KeyAction. The stream is set back to decimal because later output shares it.
void PrintTo(const KeyAction& a, std::ostream* out) {
    *out << "{kind " << static_cast<int>(a.kind) << ", ascii " << int(a.key.ascii) << ", scan "
         << std::hex << int(a.key.scan) << std::dec << "}";
}
}  // namespace platform::sdl

namespace {

using platform::BiosKey;
using platform::sdl::KeyAction;
using platform::sdl::KeyTranslator;
using Kind = KeyAction::Kind;

// One host event in short form. The defaults let a text step leave out the key fields and a key
// step leave out the text.
struct Step {
    enum class Type { Down, Repeat, Up, Text };
    Type type;
    // The scancode is the key's place on the keyboard, while sym is what the host's layout puts
    // there; the two differ in layout_letter.
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode sym = 0;
    // The modifiers held at that moment travel inside the event, so a case needs no separate
    // Shift, Ctrl or Alt press.
    Uint16 mod = KMOD_NONE;
    const char* text = "";
};

Step down(SDL_Scancode key, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    return {Step::Type::Down, key, sym, mod};
}
Step repeat(SDL_Scancode key, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    return {Step::Type::Repeat, key, sym, mod};
}
Step up(SDL_Scancode key, SDL_Keycode sym) {
    return {Step::Type::Up, key, sym};
}
// Typed text comes from SDL as an event of its own and names no key, hence the unknown scancode.
Step text(const char* utf8) {
    return {Step::Type::Text, SDL_SCANCODE_UNKNOWN, 0, 0, utf8};
}

SDL_Event event(const Step& step) {
    SDL_Event e{};
    // SDL_Event is a union, so a text event must return before the key fields are set, or they
    // would overwrite its text.
    if (step.type == Step::Type::Text) {
        e.type = SDL_TEXTINPUT;
        // Copies at most one byte less than the field holds; the zero from the initialisation
        // stays at the end and closes the string.
        std::strncpy(e.text.text, step.text, sizeof e.text.text - 1);
        return e;
    }
    e.type = step.type == Step::Type::Up ? SDL_KEYUP : SDL_KEYDOWN;
    e.key.state = step.type == Step::Type::Up ? SDL_RELEASED : SDL_PRESSED;
    // A repeat is an ordinary SDL_KEYDOWN with this flag set, so the flag is all that parts Repeat
    // from Down.
    e.key.repeat = step.type == Step::Type::Repeat;
    e.key.keysym.scancode = step.key;
    e.key.keysym.sym = step.sym;
    e.key.keysym.mod = step.mod;
    return e;
}

// Takes plain ints so that the table can mix characters and numbers, then narrows both to the
// bytes a BiosKey holds.
KeyAction key(int ascii, int scan) {
    return {Kind::Key, BiosKey{static_cast<std::uint8_t>(ascii), static_cast<std::uint8_t>(scan)}};
}
KeyAction repeated(int ascii, int scan) {
    KeyAction action = key(ascii, scan);
    action.repeat = true;
    return action;
}
// These three are orders to the window rather than keys, so they carry no key of their own.
const KeyAction screenshot{Kind::Screenshot};
const KeyAction toggleFullscreen{Kind::ToggleFullscreen};
const KeyAction toggleRecording{Kind::ToggleRecording};

// The expected list is the complete answer to all the steps together, not one action per step.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<KeyAction> expected;
};

class KeyTranslation : public ::testing::TestWithParam<Case> {};

TEST_P(KeyTranslation, ReportsWhatTheBiosWould) {
    // One translator sees all the steps of a case, because a key press and the text after it must
    // be joined into a single action.
    KeyTranslator translator;
    std::vector<KeyAction> actions;
    for (const Step& step : GetParam().steps) translator.take(event(step), actions);
    // Ends the batch. A press whose text never came must be reported by now:
    // right_alt_without_text stops after the press and still expects scan code 0x10.
    translator.finish(actions);
    // Comparing whole lists also catches a key too many, such as the x that follows Alt+X as text.
    EXPECT_EQ(actions, GetParam().expected);
}

// For typed characters the text gives the ASCII byte and the key gives the scan code: z on the key
// at Y becomes 'z' with 0x15. Enter and Tab need no text. Ctrl turns letters into 1 to 26, so
// Ctrl+C is 3, and Alt sets the ASCII byte to 0. Right Alt depends on the text: Q with "q" counts
// as Alt, with "@" as AltGr, which keeps the character. Letting a key go adds nothing.
const Case cases[] = {
    {"letter", {down(SDL_SCANCODE_A, 'a'), text("a"), up(SDL_SCANCODE_A, 'a')}, {key('a', 0x1E)}},
    {"shifted_letter", {down(SDL_SCANCODE_A, 'a', KMOD_LSHIFT), text("A")}, {key('A', 0x1E)}},
    // A German layout types z on the key where the US layout has Y.
    {"layout_letter", {down(SDL_SCANCODE_Y, 'z'), text("z")}, {key('z', 0x15)}},
    {"shifted_digit", {down(SDL_SCANCODE_1, '1', KMOD_RSHIFT), text("!")}, {key('!', 0x02)}},
    {"space", {down(SDL_SCANCODE_SPACE, ' '), text(" ")}, {key(' ', 0x39)}},
    {"enter", {down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {key(13, 0x1C)}},
    {"keypad_enter", {down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, {key(13, 0x1C)}},
    {"escape", {down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {key(27, 0x01)}},
    {"backspace", {down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, {key(8, 0x0E)}},
    {"tab", {down(SDL_SCANCODE_TAB, SDLK_TAB)}, {key(9, 0x0F)}},
    {"shift_tab", {down(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT)}, {key(0, 0x0F)}},
    {"cursor_keys",
     {down(SDL_SCANCODE_UP, SDLK_UP), down(SDL_SCANCODE_DOWN, SDLK_DOWN),
      down(SDL_SCANCODE_LEFT, SDLK_LEFT), down(SDL_SCANCODE_RIGHT, SDLK_RIGHT)},
     {key(0, 0x48), key(0, 0x50), key(0, 0x4B), key(0, 0x4D)}},
    {"page_keys",
     {down(SDL_SCANCODE_HOME, SDLK_HOME), down(SDL_SCANCODE_END, SDLK_END),
      down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN),
      down(SDL_SCANCODE_INSERT, SDLK_INSERT), down(SDL_SCANCODE_DELETE, SDLK_DELETE)},
     {key(0, 0x47), key(0, 0x4F), key(0, 0x49), key(0, 0x51), key(0, 0x52), key(0, 0x53)}},
    {"function_keys",
     {down(SDL_SCANCODE_F1, SDLK_F1), down(SDL_SCANCODE_F10, SDLK_F10),
      down(SDL_SCANCODE_F11, SDLK_F11), down(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT)},
     {key(0, 0x3B), key(0, 0x44), toggleRecording, key(0, 0x54)}},
    {"held_arrow_repeats",
     {down(SDL_SCANCODE_UP, SDLK_UP), repeat(SDL_SCANCODE_UP, SDLK_UP),
      repeat(SDL_SCANCODE_UP, SDLK_UP)},
     {key(0, 0x48), repeated(0, 0x48), repeated(0, 0x48)}},
    {"held_letter_repeats",
     {down(SDL_SCANCODE_B, 'b'), text("b"), repeat(SDL_SCANCODE_B, 'b'), text("b")},
     {key('b', 0x30), repeated('b', 0x30)}},
    {"f12_is_a_screenshot_once",
     {down(SDL_SCANCODE_F12, SDLK_F12), repeat(SDL_SCANCODE_F12, SDLK_F12)},
     {screenshot}},
    {"f11_toggles_a_recording_once",
     {down(SDL_SCANCODE_F11, SDLK_F11), repeat(SDL_SCANCODE_F11, SDLK_F11)},
     {toggleRecording}},
    {"alt_enter_switches_fullscreen",
     {down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
      repeat(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)},
     {toggleFullscreen}},
    {"ctrl_letters",
     {down(SDL_SCANCODE_A, 'a', KMOD_LCTRL), down(SDL_SCANCODE_C, 'c', KMOD_RCTRL),
      down(SDL_SCANCODE_Z, 'z', KMOD_LCTRL)},
     {key(1, 0x1E), key(3, 0x2E), key(26, 0x2C)}},
    // The host may still send the letter as text after an Alt press; it is not a second key.
    {"alt_letter", {down(SDL_SCANCODE_X, 'x', KMOD_LALT), text("x")}, {key(0, 0x2D)}},
    {"alt_digits",
     {down(SDL_SCANCODE_1, '1', KMOD_LALT), down(SDL_SCANCODE_0, '0', KMOD_LALT)},
     {key(0, 0x78), key(0, 0x81)}},
    {"right_alt_as_alt", {down(SDL_SCANCODE_Q, 'q', KMOD_RALT), text("q")}, {key(0, 0x10)}},
    {"right_alt_without_text", {down(SDL_SCANCODE_Q, 'q', KMOD_RALT)}, {key(0, 0x10)}},
    {"right_alt_as_altgr", {down(SDL_SCANCODE_Q, 'q', KMOD_RALT), text("@")}, {key('@', 0x10)}},
    {"keypad_with_num_lock",
     {down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), text("8")},
     {key('8', 0x48)}},
    {"keypad_without_num_lock", {down(SDL_SCANCODE_KP_8, SDLK_KP_8)}, {key(0, 0x48)}},
    // Text from an input method, with no key press of its own.
    {"text_alone", {text("?")}, {key('?', 0x35)}},
    {"modifier_alone", {down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT)}, {}},
};

// The case names become test names, which allow letters, digits and underscores and must not occur
// twice.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslation, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyTranslator, ScanCodesFollowTheUsLayoutForTextWithoutAKey) {
    EXPECT_EQ(platform::sdl::usScanCode('q'), 0x10);
    // A capital gives the scan code of its letter key; the Shift it would need is not part of the
    // answer.
    EXPECT_EQ(platform::sdl::usScanCode('M'), 0x32);
    EXPECT_EQ(platform::sdl::usScanCode('0'), 0x0B);
    // The tilde is typed with Shift on the US layout, and the answer is the key it shares with the
    // backquote.
    EXPECT_EQ(platform::sdl::usScanCode('~'), 0x29);
    // The US layout has no key for this letter, and 0 says so instead of naming a wrong key.
    EXPECT_EQ(platform::sdl::usScanCode(U'\u00e9'), 0);
}

}  // namespace
