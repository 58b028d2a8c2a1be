/*
 * Turns the text of an input script into a list of timed actions, with keys already resolved to
 * ASCII and scan codes. load() reads the whole file and hands it to parse(), which takes each line
 * apart as a time, a verb and its arguments. Times are checked against the entry before, so the
 * list comes out in time order and equal times keep their order in the file. The first bad line
 * throws ScriptError, so a caller gets a complete script or none.
 */
#include "platform/input_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sstream>

namespace platform {

namespace {

// US keyboard: scan codes of the keys that type the printable ASCII characters, unshifted
// and shifted.
struct CharacterKey {
    const char* plain;
    const char* shifted;
    std::uint8_t scan;
};
// A scan code names the key, not the character: 'a' and 'A' share 0x1E and differ only in the
// ASCII byte that keyForCharacter() puts beside it.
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
    if (a.size() != b.size()) return false;
    // The casts matter because tolower() is undefined for negative values other than EOF, which a
    // signed char above 127 would give.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Machine time is counted in 64-bit nanoseconds.
constexpr std::int64_t maxTimeNs = std::numeric_limits<std::int64_t>::max();

// `base` plus the decimal milliseconds `digits`, in nanoseconds; nothing when it does not fit.
std::optional<std::int64_t> addMilliseconds(std::int64_t base, std::string_view digits) {
    // The characters must be digits, as nothing here checks them; no digits at all would give
    // `base` back.
    std::int64_t ms = 0;
    for (const char digit : digits) {
        // Tests before multiplying, so the product cannot overflow. The limit is 9223372036854 ms:
        // after 922337203685 a digit 4 still fits, while a 5 lowers the bound to 922337203684 and
        // is refused.
        if (ms > (maxTimeNs / 1'000'000 - (digit - '0')) / 10) return std::nullopt;
        ms = ms * 10 + (digit - '0');
    }
    // The loop bounds the number alone; this leaves room for `base`, which must not be negative or
    // the subtraction could overflow. Base 2000000000 with digits 250 gives 2250000000.
    if (ms > (maxTimeNs - base) / 1'000'000) return std::nullopt;
    return base + ms * 1'000'000;
}

// The whole of a script file: a regular file (a FIFO is refused before it could block, a
// folder before it reads as empty) of a sensible size.
std::string readScriptFile(const std::string& path) {
    constexpr off_t largest = 16 << 20;
    const auto fail = [&path](const std::string& why) -> ScriptError {
        return ScriptError(path + ": cannot read the input script: " + why);
    };
    // O_NONBLOCK makes opening a FIFO without a writer return at once, so the type check below is
    // reached.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw fail(std::strerror(errno));
    // Zeroed so that after a failed fstat() the mode matches neither a folder nor a regular file,
    // and the message is still well defined.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > largest) {
        const bool folder = S_ISDIR(st.st_mode);
        const bool regular = S_ISREG(st.st_mode);
        ::close(fd);
        throw fail(folder     ? "it is a folder"
                   : !regular ? "it is not a regular file"
                              : "it is larger than 16 MB");
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, since close() may overwrite errno before the message is built.
            const int error = errno;
            ::close(fd);
            throw fail(std::strerror(error));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The file can grow after fstat(), so the limit is applied again to the bytes really read.
        // Exactly 16777216 bytes are still accepted.
        if (text.size() > static_cast<std::size_t>(largest)) {
            ::close(fd);
            throw fail("it is larger than 16 MB");
        }
    }
    ::close(fd);
    return text;
}

}  // namespace

// The result keeps `ch` as its ASCII byte: '1' gives {49, 0x02} and '!' gives {33, 0x02}. Control
// characters and 127 match no row and give nothing, so a tab cannot be typed this way.
std::optional<BiosKey> keyForCharacter(std::uint8_t ch) {
    for (const auto& k : characterKeys) {
        if (ch == static_cast<std::uint8_t>(k.plain[0]) ||
            ch == static_cast<std::uint8_t>(k.shifted[0]))
            return BiosKey{ch, k.scan};
    }
    if (ch >= 128) return BiosKey{ch, 0};  // typed with Alt and the keypad
    return std::nullopt;
}

std::optional<BiosKey> keyFromName(std::string_view name) {
    // Names are tried first and ignore case. All of them are longer than one character, so none
    // can hide a character key.
    for (const auto& k : namedKeys)
        if (equalNoCase(name, k.name)) return k.key;
    // Here case counts: "a" gives ASCII 97 and "A" gives 65, both with scan code 0x1E.
    if (name.size() == 1) return keyForCharacter(static_cast<std::uint8_t>(name[0]));
    return std::nullopt;
}

InputScript InputScript::parse(std::string_view text, const std::string& origin) {
    InputScript script;
    std::int64_t previousNs = 0;
    int number = 0;
    std::size_t start = 0;
    // Using <= lets an empty text, or one ending in a newline, yield a last empty line, which is
    // skipped like any blank one.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // This throws and does not come back, which is why *ns and *key can be used below without
        // another test.
        auto fail = [&](const std::string& why) {
            throw ScriptError(origin + ":" + std::to_string(number) + ": " + why);
        };
        std::string_view line = trim(raw);
        if (line.empty() || line[0] == '#') {
            if (end == text.size()) break;
            continue;
        }
        // Time.
        std::size_t space = line.find_first_of(" \t");
        std::string_view timeText = line.substr(0, space);
        bool relative = !timeText.empty() && timeText[0] == '+';
        if (relative) timeText.remove_prefix(1);
        // addMilliseconds() relies on this check for its digits. It also refuses signs and
        // fractions, such as -5 or 1.5.
        if (timeText.empty() || timeText.find_first_not_of("0123456789") != std::string_view::npos)
            fail("expected a time in milliseconds or +N, got '" +
                 std::string(line.substr(0, space)) + "'");
        // +N counts from the previous action, not from the previous line, since comments and blank
        // lines leave previousNs alone. After an action at 1000, +250 means 1250 ms; on the first
        // action it counts from 0.
        const std::int64_t base = relative ? previousNs : 0;
        const std::optional<std::int64_t> ns = addMilliseconds(base, timeText);
        if (!ns)
            fail("time '" + std::string(line.substr(0, space)) + "' is too large (at most " +
                 std::to_string(maxTimeNs / 1'000'000) + " ms)");
        ScriptLine entry;
        entry.lineNumber = number;
        entry.timeNs = *ns;
        // Only an absolute time can fail here, because a relative one adds to previousNs.
        if (entry.timeNs < previousNs) fail("time goes backwards");
        previousNs = entry.timeNs;
        std::string_view rest =
            space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        std::size_t verbEnd = rest.find_first_of(" \t");
        // A line holding just a time leaves the verb empty and ends in the unknown action error.
        std::string_view verb = rest.substr(0, verbEnd);
        std::string_view args =
            verbEnd == std::string_view::npos ? std::string_view{} : rest.substr(verbEnd + 1);
        if (verb == "key") {
            entry.kind = ScriptLine::Kind::Keys;
            // Names are split at white space, so the space bar has to be written as Space.
            std::istringstream names{std::string(args)};
            std::string name;
            while (names >> name) {
                auto key = keyFromName(name);
                if (!key) fail("unknown key name '" + name + "'");
                entry.keys.push_back(*key);
            }
            if (entry.keys.empty()) fail("key needs at least one key name");
        } else if (verb == "type") {
            // The text is the rest of the line after one separator, blanks kept.
            std::string_view typed =
                verbEnd == std::string_view::npos ? std::string_view{} : rest.substr(verbEnd + 1);
            // No text is accepted here and gives an entry without keys, unlike the key action. One
            // untypable character rejects the whole script.
            for (char c : typed) {
                auto key = keyForCharacter(static_cast<std::uint8_t>(c));
                if (!key)
                    fail(std::string("cannot type character code ") +
                         std::to_string(static_cast<unsigned char>(c)));
                entry.keys.push_back(*key);
            }
        } else if (verb == "shot") {
            entry.kind = ScriptLine::Kind::Shot;
            entry.name = std::string(trim(args));
            // Refusing both kinds of slash and the two dot names keeps the name a single path
            // component. Blanks inside it are allowed.
            if (entry.name.empty() || entry.name.find('/') != std::string::npos ||
                entry.name.find('\\') != std::string::npos || entry.name == "." ||
                entry.name == "..")
                fail("shot needs a plain file name");
        } else if (verb == "quit") {
            entry.kind = ScriptLine::Kind::Quit;
        } else {
            fail("unknown action '" + std::string(verb) + "' (key, type, shot, quit)");
        }
        script.lines_.push_back(std::move(entry));
        if (end == text.size()) break;
    }
    return script;
}

InputScript InputScript::load(const std::string& path) {
    // The path doubles as the origin, so parse errors start with the path and line number.
    return parse(readScriptFile(path), path);
}

}  // namespace platform
