// Input scripts: keys to press and screenshots to take at given machine times.
//
//   <time> key <name> [<name> ...]   names: Esc Enter Space Up Down Left Right Backspace Tab
//                                    F1..F12, or one printable character
//   <time> type <text>               the characters of the rest of the line
//   <time> shot <name>               the screen as <name>.png (and <name>.txt in text mode)
//   <time> quit                      end the program as closing its window would
//
// <time> is milliseconds of machine time since the program started, or +N after the previous
// line. '#' starts a comment.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/machine/key_names.h"

namespace platform {

struct ScriptLine {
    enum class Kind { Keys, Shot, Quit };
    std::int64_t timeNs = 0;
    Kind kind = Kind::Keys;
    std::vector<BiosKey> keys;
    std::string name;  // of a shot
    int lineNumber = 0;
};

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputScript {
public:
    // Raises ScriptError ("script.txt:3: unknown key name 'Foo'") on a bad line.
    static InputScript parse(std::string_view text, const std::string& origin = "script");
    static InputScript load(const std::string& path);
    bool done() const { return next_ >= lines_.size(); }
    const ScriptLine& peek() const { return lines_[next_]; }
    void pop() { ++next_; }
    // How many lines are done; a program started by this one goes on from there.
    std::size_t position() const { return next_; }
    void setPosition(std::size_t done) { next_ = std::min(done, lines_.size()); }

private:
    std::vector<ScriptLine> lines_;
    std::size_t next_ = 0;
};

}  // namespace platform
