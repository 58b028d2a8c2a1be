#include "platform/backends/terminal/key_decoder.h"

#include <array>
#include <cstdint>

#include "image/font8x8.h"

namespace platform {
namespace {

constexpr unsigned char esc = 0x1B;
constexpr BiosKey escKey{27, 0x01};
constexpr BiosKey enterKey{13, 0x1C};

// Scan codes of the printable characters on a US keyboard: each row of keys has consecutive
// codes, shifted or not.
constexpr std::array<std::uint8_t, 128> makeScanTable() {
    struct Row {
        std::string_view keys;
        std::uint8_t first;
    };
    constexpr Row rows[] = {
        {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10},
        {"QWERTYUIOP{}", 0x10}, {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E},
        {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B},  {" ", 0x39},
    };
    std::array<std::uint8_t, 128> table{};
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.keys.size(); ++i) {
            table[static_cast<unsigned char>(row.keys[i])] =
                static_cast<std::uint8_t>(row.first + i);
        }
    }
    return table;
}
constexpr std::array<std::uint8_t, 128> scanOf = makeScanTable();

// Alt+key as ESC followed by the key: the BIOS reports ASCII 0 and a scan code, which for
// the digit row is a code of its own.
std::optional<BiosKey> altKey(unsigned char c) {
    if (c >= '1' && c <= '9') return BiosKey{0, static_cast<std::uint8_t>(0x78 + (c - '1'))};
    if (c == '0') return BiosKey{0, 0x81};
    if (c == '-') return BiosKey{0, 0x82};
    if (c == '=') return BiosKey{0, 0x83};
    if (c == ' ') return BiosKey{' ', 0x39};
    if (c == 0x7F) return BiosKey{0, 0x0E};
    if (c < 128 && scanOf[c] != 0) return BiosKey{0, scanOf[c]};
    return std::nullopt;
}

// Modifier bits of an xterm sequence parameter (the parameter is 1 + the bits).
constexpr int modShift = 1, modAlt = 2, modCtrl = 4;

// F1..F12 with Shift, Ctrl or Alt as the BIOS numbers them.
BiosKey functionKey(int number, int modifiers) {
    auto code = [](int base, int offset) { return static_cast<std::uint8_t>(base + offset); };
    if (number <= 10) {
        int i = number - 1;
        if (modifiers & modAlt) return {0, code(0x68, i)};
        if (modifiers & modCtrl) return {0, code(0x5E, i)};
        if (modifiers & modShift) return {0, code(0x54, i)};
        return {0, code(0x3B, i)};
    }
    int i = number - 11;
    if (modifiers & modAlt) return {0, code(0x8B, i)};
    if (modifiers & modCtrl) return {0, code(0x89, i)};
    if (modifiers & modShift) return {0, code(0x87, i)};
    return {0, code(0x85, i)};
}

// The cursor block: plain, with Ctrl, with Alt (Shift does not change them).
struct NavKey {
    std::uint8_t plain, ctrl, alt;
};
constexpr NavKey navUp{0x48, 0x8D, 0x98}, navDown{0x50, 0x91, 0xA0}, navRight{0x4D, 0x74, 0x9D},
    navLeft{0x4B, 0x73, 0x9B}, navHome{0x47, 0x77, 0x97}, navEnd{0x4F, 0x75, 0x9F},
    navPgUp{0x49, 0x84, 0x99}, navPgDn{0x51, 0x76, 0xA1}, navIns{0x52, 0x92, 0xA2},
    navDel{0x53, 0x93, 0xA3};

BiosKey navKey(const NavKey& key, int modifiers) {
    if (modifiers & modAlt) return {0, key.alt};
    if (modifiers & modCtrl) return {0, key.ctrl};
    return {0, key.plain};
}

// The keys of a final byte that needs no number: arrows, Home, End, F1..F4.
std::optional<BiosKey> letterKey(unsigned char final, int modifiers) {
    switch (final) {
        case 'A':
            return navKey(navUp, modifiers);
        case 'B':
            return navKey(navDown, modifiers);
        case 'C':
            return navKey(navRight, modifiers);
        case 'D':
            return navKey(navLeft, modifiers);
        case 'H':
            return navKey(navHome, modifiers);
        case 'F':
            return navKey(navEnd, modifiers);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return functionKey(final - 'P' + 1, modifiers);
        default:
            return std::nullopt;
    }
}

// VT220-style "ESC [ n ~" keys.
std::optional<BiosKey> tildeKey(int number, int modifiers) {
    switch (number) {
        case 1:
        case 7:
            return navKey(navHome, modifiers);
        case 2:
            return navKey(navIns, modifiers);
        case 3:
            return navKey(navDel, modifiers);
        case 4:
        case 8:
            return navKey(navEnd, modifiers);
        case 5:
            return navKey(navPgUp, modifiers);
        case 6:
            return navKey(navPgDn, modifiers);
        default:
            break;
    }
    if (number >= 11 && number <= 15) return functionKey(number - 10, modifiers);
    if (number >= 17 && number <= 21) return functionKey(number - 11, modifiers);
    if (number == 23 || number == 24) return functionKey(number - 12, modifiers);
    return std::nullopt;
}

// Splits "1;5" into numbers; nothing when the parameters hold anything else (private
// markers such as '?' or '<' belong to reports we never ask for).
std::optional<std::vector<int>> parseParameters(std::string_view text) {
    std::vector<int> numbers{0};
    for (char c : text) {
        if (c == ';') {
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9') {
            if (numbers.back() > 1000) return std::nullopt;
            numbers.back() = numbers.back() * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

std::optional<BiosKey> csiKey(std::string_view parameters, unsigned char final) {
    auto numbers = parseParameters(parameters);
    if (!numbers) return std::nullopt;
    int modifiers = numbers->size() >= 2 && (*numbers)[1] >= 1 ? (*numbers)[1] - 1 : 0;
    if (final == '~') return tildeKey((*numbers)[0], modifiers);
    if (final == 'Z') return BiosKey{0, 0x0F};  // Shift+Tab
    return letterKey(final, modifiers);
}

// One step of decoding: how many bytes were used (0: the sequence is unfinished) and the
// key they made, if any.
struct Step {
    std::size_t used = 0;
    std::optional<BiosKey> key;
};

bool isFinal(unsigned char c) {
    return c >= 0x40 && c <= 0x7E;
}

// Longest sequence we wait for; anything longer is noise and dropped.
constexpr std::size_t maxSequence = 32;

// "ESC [ parameters intermediates final", and the Linux console's "ESC [ [ A".."ESC [ [ E".
Step decodeCsi(std::string_view s) {
    if (s.size() >= 3 && s[2] == '[') {
        if (s.size() == 3) return {};
        unsigned char final = s[3];
        if (final >= 'A' && final <= 'E') return {4, functionKey(final - 'A' + 1, 0)};
        return {isFinal(final) ? 4u : 3u, std::nullopt};
    }
    std::size_t i = 2;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    std::size_t parametersEnd = i;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
    if (i == s.size()) return {i >= maxSequence ? i : 0, std::nullopt};
    unsigned char final = s[i];
    // A byte that cannot be in a sequence ends it malformed; it is a key of its own.
    if (!isFinal(final)) return {i, std::nullopt};
    if (parametersEnd != i) return {i + 1, std::nullopt};  // intermediates: not a key
    return {i + 1, csiKey(s.substr(2, parametersEnd - 2), final)};
}

// "ESC O final", with an optional modifier digit before the final as older xterms send.
Step decodeSs3(std::string_view s) {
    std::size_t i = 2;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == s.size()) return {i >= maxSequence ? i : 0, std::nullopt};
    unsigned char final = s[i];
    if (!isFinal(final)) return {i, std::nullopt};
    int modifiers = i > 2 ? (s[i - 1] - '0') - 1 : 0;
    if (final == 'M') return {i + 1, enterKey};  // keypad Enter
    return {i + 1, letterKey(final, modifiers < 0 ? 0 : modifiers)};
}

Step decodeEscape(std::string_view s) {
    if (s.size() == 1) return {};
    unsigned char next = s[1];
    if (next == '[') return decodeCsi(s);
    if (next == 'O') return decodeSs3(s);
    if (next >= 0x20 && next <= 0x7F) {
        if (auto key = altKey(next)) return {2, key};
    }
    // ESC before something that is no key with Alt: the Esc key, and the rest on its own.
    return {1, escKey};
}

// A UTF-8 character; only those code page 437 has make a key (ASCII 0x80+, scan 0).
Step decodeUtf8(std::string_view s) {
    unsigned char lead = s[0];
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead > 0xF4 || length == 0) return {1, std::nullopt};
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == s.size()) return {};
        unsigned char c = s[i];
        if ((c & 0xC0) != 0x80) return {i, std::nullopt};
        code = (code << 6) | (c & 0x3F);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {length, std::nullopt};
    }
    auto cp437 = image::unicodeToCp437(code);
    if (!cp437 || *cp437 < 0x80) return {length, std::nullopt};
    return {length, BiosKey{*cp437, 0}};
}

Step decodeOne(std::string_view s) {
    unsigned char b = s[0];
    if (b == esc) return decodeEscape(s);
    if (b >= 0x80) return decodeUtf8(s);
    return {1, keyForByte(b)};
}

}  // namespace

std::optional<BiosKey> keyForByte(unsigned char byte) {
    switch (byte) {
        case '\r':
        case '\n':
            return enterKey;
        case 0x7F:
        case 0x08:
            return BiosKey{8, 0x0E};
        case '\t':
            return BiosKey{9, 0x0F};
        case esc:
            return escKey;
        case 0x00:
            return BiosKey{0, 0x03};  // Ctrl+@ (Ctrl+2)
        case 0x1C:
            return BiosKey{0x1C, 0x2B};  // Ctrl+backslash
        case 0x1D:
            return BiosKey{0x1D, 0x1B};  // Ctrl+]
        case 0x1E:
            return BiosKey{0x1E, 0x07};  // Ctrl+^ (Ctrl+6)
        case 0x1F:
            return BiosKey{0x1F, 0x0C};  // Ctrl+_ (Ctrl+-)
        default:
            break;
    }
    if (byte >= 1 && byte <= 26) return BiosKey{byte, scanOf['a' + byte - 1]};
    if (byte >= 0x20 && byte < 0x7F) return BiosKey{byte, scanOf[byte]};
    return std::nullopt;
}

std::vector<BiosKey> TerminalKeyDecoder::feed(std::string_view bytes) {
    held_.append(bytes);
    std::vector<BiosKey> keys;
    std::size_t start = 0;
    while (start < held_.size()) {
        Step step = decodeOne(std::string_view(held_).substr(start));
        if (step.used == 0) break;
        if (step.key) keys.push_back(*step.key);
        start += step.used;
    }
    held_.erase(0, start);
    return keys;
}

std::vector<BiosKey> TerminalKeyDecoder::flush() {
    std::vector<BiosKey> keys;
    if (held_.size() == 1 && static_cast<unsigned char>(held_[0]) == esc) {
        keys.push_back(escKey);
    } else if (held_.size() == 2 && static_cast<unsigned char>(held_[0]) == esc) {
        if (auto key = altKey(static_cast<unsigned char>(held_[1]))) keys.push_back(*key);
    }
    held_.clear();
    return keys;
}

}  // namespace platform
