/*
 * Turns the text of an input script into an ordered list of timed actions, either straight from a
 * string or from a file read whole into memory first. Each line that is neither blank nor a
 * comment goes through two steps: its time is read against the previous line's, then the remainder
 * is turned into keys, a shot name or a quit. Those steps raise BadLine with only a reason, and
 * the parser rethrows it as ScriptError with the origin and line number. The first bad line ends
 * the parse, so a script is accepted whole or not at all.
 */
#include "platform/pc/input_script.h"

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

// Returns a view into the caller's text, so that text must outlive the result. The casts matter
// because std::isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Machine time is counted in 64-bit nanoseconds.
constexpr std::int64_t maxTimeNs = std::numeric_limits<std::int64_t>::max();

// `base` plus the decimal milliseconds `digits`, in nanoseconds; nothing when it does not fit.
std::optional<std::int64_t> addMilliseconds(std::int64_t base, std::string_view digits) {
    std::int64_t ms = 0;
    for (const char digit : digits) {
        // Tested before multiplying, so the product cannot overflow. The limit is 9223372036854
        // ms: with ms at 922337203685 a next digit 4 still fits, while 5 is refused.
        if (ms > (maxTimeNs / 1'000'000 - (digit - '0')) / 10) return std::nullopt;
        ms = ms * 10 + (digit - '0');
    }
    // The same bound again with `base` taken off, which relies on `base` not being negative.
    if (ms > (maxTimeNs - base) / 1'000'000) return std::nullopt;
    return base + ms * 1'000'000;
}

// The whole of a script file: a regular file (a FIFO is refused before it could block, a
// folder before it reads as empty) of a sensible size.
std::string readScriptFile(const std::string& path) {
    // 16777216 bytes; a file of exactly this size is still accepted.
    constexpr off_t largest = 16 << 20;
    const auto fail = [&path](const std::string& why) -> ScriptError {
        return ScriptError(path + ": cannot read the input script: " + why);
    };
    // O_NONBLOCK lets the open of a FIFO return without waiting for a writer, so the type check
    // below gets to run. Checking the open descriptor rather than the path means the file checked
    // is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw fail(std::strerror(errno));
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
        // A signal arriving before any data is no failure; the read is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first because close() may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw fail(std::strerror(error));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The size from fstat is only a snapshot; a file that grows while being read is stopped
        // here.
        if (text.size() > static_cast<std::size_t>(largest)) {
            ::close(fd);
            throw fail("it is larger than 16 MB");
        }
    }
    ::close(fd);
    return text;
}

}  // namespace

namespace {

// Why a line is refused; parse() says where.
struct BadLine {
    std::string why;
};

// The time a line starts with: milliseconds of machine time, or +N after `previousNs`, the
// previous line's. `rest` is what follows it.
std::int64_t lineTime(std::string_view line, std::int64_t previousNs, std::string_view& rest) {
    // The line arrives trimmed and not empty, so the token has at least one character. Without a
    // blank, `space` is npos and the token is the whole line.
    const std::size_t space = line.find_first_of(" \t");
    const std::string_view token = line.substr(0, space);
    std::string_view timeText = token;
    const bool relative = !timeText.empty() && timeText[0] == '+';
    if (relative) timeText.remove_prefix(1);
    if (timeText.empty() || timeText.find_first_not_of("0123456789") != std::string_view::npos)
        throw BadLine{"expected a time in milliseconds or +N, got '" + std::string(token) + "'"};
    // After a line at 1500 ms, "+250" gives 1750 ms, while "250" counts from zero and is refused
    // below as going backwards.
    const std::optional<std::int64_t> ns = addMilliseconds(relative ? previousNs : 0, timeText);
    if (!ns)
        throw BadLine{"time '" + std::string(token) + "' is too large (at most " +
                      std::to_string(maxTimeNs / 1'000'000) + " ms)"};
    // Equal times pass, so several actions can share one moment and keep their order in the file.
    if (*ns < previousNs) throw BadLine{"time goes backwards"};
    rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    return *ns;
}

// What the rest of a line after its time does: its kind, keys and shot name go into `entry`.
void lineAction(std::string_view rest, ScriptLine& entry) {
    // With "type  hi" (two blanks) only the first blank separates, so the keys are a space, h and
    // i.
    const std::size_t verbEnd = rest.find_first_of(" \t");
    const std::string_view verb = rest.substr(0, verbEnd);
    // After one separator: the text of "type" keeps its blanks.
    const std::string_view args =
        verbEnd == std::string_view::npos ? std::string_view{} : rest.substr(verbEnd + 1);
    if (verb == "key") {
        entry.kind = ScriptLine::Kind::Keys;
        std::istringstream names{std::string(args)};
        std::string name;
        while (names >> name) {
            auto key = keyFromName(name);
            if (!key) throw BadLine{"unknown key name '" + name + "'"};
            entry.keys.push_back(*key);
        }
        if (entry.keys.empty()) throw BadLine{"key needs at least one key name"};
    } else if (verb == "type") {
        // `kind` is left at its default, Keys, so typed text and named keys look the same to
        // whoever takes the line.
        for (char c : args) {
            auto key = keyForCharacter(static_cast<std::uint8_t>(c));
            if (!key)
                throw BadLine{std::string("cannot type character code ") +
                              std::to_string(static_cast<unsigned char>(c))};
            entry.keys.push_back(*key);
        }
    } else if (verb == "shot") {
        entry.kind = ScriptLine::Kind::Shot;
        entry.name = std::string(trim(args));
        // The name must stay a single path component, so "a/b" and ".." are refused.
        if (entry.name.empty() || entry.name.find('/') != std::string::npos ||
            entry.name.find('\\') != std::string::npos || entry.name == "." || entry.name == "..")
            throw BadLine{"shot needs a plain file name"};
    } else if (verb == "quit") {
        entry.kind = ScriptLine::Kind::Quit;
    } else {
        throw BadLine{"unknown action '" + std::string(verb) + "' (key, type, shot, quit)"};
    }
}

}  // namespace

InputScript InputScript::parse(std::string_view text, const std::string& origin) {
    InputScript script;
    std::int64_t previousNs = 0;
    int number = 0;
    std::size_t start = 0;
    // `<=` lets empty text, or the empty piece after a final newline, make one harmless pass; the
    // break at the end of the loop then stops it.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        // Blank and comment lines count too, so the number in an error matches the one an editor
        // shows.
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view line = trim(raw);
        if (!line.empty() && line[0] != '#') {
            ScriptLine entry;
            entry.lineNumber = number;
            try {
                std::string_view rest;
                entry.timeNs = lineTime(line, previousNs, rest);
                lineAction(rest, entry);
            } catch (const BadLine& bad) {
                throw ScriptError(origin + ":" + std::to_string(number) + ": " + bad.why);
            }
            // Only action lines move the time on, so "+N" reaches back over comments and blank
            // lines to the last action.
            previousNs = entry.timeNs;
            script.lines_.push_back(std::move(entry));
        }
        if (end == text.size()) break;
    }
    return script;
}

InputScript InputScript::load(const std::string& path) {
    // The path doubles as the origin, so a bad line is reported as path:number: reason.
    return parse(readScriptFile(path), path);
}

}  // namespace platform
