// The keys of the PC's US keyboard by the names the input script and the settings give them.
#include "platform/machine/key_names.h"

#include <cctype>

namespace platform {

namespace {

// US keyboard: scan codes of the keys that type the printable ASCII characters, unshifted
// and shifted.
struct CharacterKey {
    // Only the first character of each string is compared, so an entry stands for exactly two
    // characters.
    const char* plain;
    const char* shifted;
    std::uint8_t scan;
};
// The first match wins. Space has the same character in both columns because Shift does not change
// it.
constexpr CharacterKey characterKeys[] = {
    {"1", "!", 0x02}, {"2", "@", 0x03},  {"3", "#", 0x04}, {"4", "$", 0x05}, {"5", "%", 0x06},
    {"6", "^", 0x07}, {"7", "&", 0x08},  {"8", "*", 0x09}, {"9", "(", 0x0A}, {"0", ")", 0x0B},
    {"-", "_", 0x0C}, {"=", "+", 0x0D},  {"q", "Q", 0x10}, {"w", "W", 0x11}, {"e", "E", 0x12},
    {"r", "R", 0x13}, {"t", "T", 0x14},  {"y", "Y", 0x15}, {"u", "U", 0x16}, {"i", "I", 0x17},
    {"o", "O", 0x18}, {"p", "P", 0x19},  {"[", "{", 0x1A}, {"]", "}", 0x1B}, {"a", "A", 0x1E},
    {"s", "S", 0x1F}, {"d", "D", 0x20},  {"f", "F", 0x21}, {"g", "G", 0x22}, {"h", "H", 0x23},
    {"j", "J", 0x24}, {"k", "K", 0x25},  {"l", "L", 0x26}, {";", ":", 0x27}, {"'", "\"", 0x28},
    {"`", "~", 0x29}, {"\\", "|", 0x2B}, {"z", "Z", 0x2C}, {"x", "X", 0x2D}, {"c", "C", 0x2E},
    {"v", "V", 0x2F}, {"b", "B", 0x30},  {"n", "N", 0x31}, {"m", "M", 0x32}, {",", "<", 0x33},
    {".", ">", 0x34}, {"/", "?", 0x35},  {" ", " ", 0x39},
};

// A key that types no character has ASCII 0 and is told apart by its scan code alone, as Up is by
// 48h.
struct NamedKey {
    const char* name;
    BiosKey key;
};
constexpr NamedKey namedKeys[] = {
    {"Esc", {27, 0x01}}, {"Enter", {13, 0x1C}}, {"Space", {32, 0x39}}, {"Up", {0, 0x48}},
    {"Down", {0, 0x50}}, {"Left", {0, 0x4B}},   {"Right", {0, 0x4D}},  {"Backspace", {8, 0x0E}},
    {"Tab", {9, 0x0F}},  {"Home", {0, 0x47}},   {"End", {0, 0x4F}},    {"PgUp", {0, 0x49}},
    {"PgDn", {0, 0x51}}, {"Ins", {0, 0x52}},    {"Del", {0, 0x53}},    {"F1", {0, 0x3B}},
    {"F2", {0, 0x3C}},   {"F3", {0, 0x3D}},     {"F4", {0, 0x3E}},     {"F5", {0, 0x3F}},
    {"F6", {0, 0x40}},   {"F7", {0, 0x41}},     {"F8", {0, 0x42}},     {"F9", {0, 0x43}},
    {"F10", {0, 0x44}},  {"F11", {0, 0x85}},    {"F12", {0, 0x86}},
};

bool equalNoCase(std::string_view a, std::string_view b) {
    // Equal lengths are settled first, because the loop indexes both views by the size of `a`.
    if (a.size() != b.size()) return false;
    // The casts matter for bytes from 128 up: as a negative char they would be outside what
    // tolower accepts.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Shift shows only in the ASCII half, since both characters of a key share its scan code: "a"
// gives 61h with 1Eh, "A" gives 41h with 1Eh. Control characters are not in the table, so 9 gives
// nothing here although the name "Tab" gives a key.
std::optional<BiosKey> keyForCharacter(std::uint8_t ch) {
    for (const auto& k : characterKeys) {
        if (ch == static_cast<std::uint8_t>(k.plain[0]) ||
            ch == static_cast<std::uint8_t>(k.shifted[0]))
            return BiosKey{ch, k.scan};
    }
    if (ch >= 128) return BiosKey{ch, 0};  // typed with Alt and the keypad
    return std::nullopt;
}

// Names match in any letter case, but a single character keeps its own: "ESC" and "esc" are one
// key, while "b" and "B" differ in ASCII code. An empty or unknown name gives nothing, which
// applyBindings relies on to leave a button as it was.
std::optional<BiosKey> keyFromName(std::string_view name) {
    for (const auto& k : namedKeys)
        if (equalNoCase(name, k.name)) return k.key;
    // The length test also keeps name[0] from being read on an empty name.
    if (name.size() == 1) return keyForCharacter(static_cast<std::uint8_t>(name[0]));
    return std::nullopt;
}

}  // namespace platform
