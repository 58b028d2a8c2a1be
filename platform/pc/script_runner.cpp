/*
 * Steps through a loaded input script by machine time, giving out at most one line per call, so
 * several lines due together take several calls.
 */
#include "platform/pc/script_runner.h"

#include <filesystem>
#include <limits>

namespace platform {

void ScriptRunner::load(const std::string& path) {
    script_ = std::make_unique<InputScript>(InputScript::load(path));
    std::error_code error;
    // Absolute, so a child with another current folder still finds the file.
    path_ = std::filesystem::absolute(path, error).string();
}

void ScriptRunner::resume(const std::string& absolutePath, std::size_t linesDone) {
    path_ = absolutePath;
    script_ = std::make_unique<InputScript>(InputScript::load(path_));
    script_->setPosition(linesDone);
}

std::int64_t ScriptRunner::nextDueNs() const {
    if (running()) return script_->peek().timeNs;
    // Later than any real time, so it never wins a comparison of deadlines.
    return std::numeric_limits<std::int64_t>::max();
}

std::optional<ScriptLine> ScriptRunner::takeDue(std::int64_t nowNs) {
    if (!running() || script_->peek().timeNs > nowNs) return std::nullopt;
    ScriptLine line = script_->peek();
    script_->pop();
    return line;
}

void ScriptRunner::setPosition(std::size_t linesDone) {
    if (script_) script_->setPosition(linesDone);
}

}  // namespace platform
