// The input script a run follows (TAVRO_INPUT): its lines handed out as machine time reaches
// them, and how far it is, for a program started by this one to go on from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/pc/input_script.h"

namespace platform {

class ScriptRunner {
public:
    // The script in `path`, lines done from the start; raises ScriptError on a bad one.
    void load(const std::string& path);
    // The script a parent program followed (its absolute path), `linesDone` of it done.
    void resume(const std::string& absolutePath, std::size_t linesDone);
    bool loaded() const { return script_ != nullptr; }
    // Whether lines are left, and the machine time of the next one.
    bool running() const { return script_ && !script_->done(); }
    std::int64_t nextNs() const { return script_->peek().timeNs; }
    // The machine time of the next line, or never.
    std::int64_t nextDueNs() const;
    // The next line when machine time `nowNs` has reached it.
    std::optional<ScriptLine> takeDue(std::int64_t nowNs);
    // The absolute path ("" without a script) and the lines done.
    std::string path() const { return script_ ? path_ : ""; }
    std::size_t position() const { return script_ ? script_->position() : 0; }
    void setPosition(std::size_t linesDone);

private:
    std::unique_ptr<InputScript> script_;
    std::string path_;  // absolute, for a child to go on with
};

}  // namespace platform
