/*
 * Answers --help and --version for a command, using the program name and version from the host
 * module, and turns the outcome into an exit status, or none when the program should go on and
 * start.
 */
#include "platform/host/command_line.h"

#include <cstdio>

#include "platform/host/host.h"

namespace platform {

namespace {

std::string named(std::string text) {
    const std::string& name = programName();
    // The search resumes after the inserted name, so a name that itself contains "%s" is not
    // expanded again and the loop ends.
    for (auto at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + name.size()))
        text.replace(at, 2, name);
    return text;
}

}  // namespace

std::string versionLine() {
    return programName() + " " + programVersion();
}

std::optional<int> answerArguments(const std::vector<std::string>& arguments,
                                   const std::string& usageLine, const std::string& help) {
    if (arguments.empty()) return std::nullopt;
    const std::string usage = "Usage: " + programName() + " " + usageLine;
    // An option counts only when it stands alone.
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::printf("%s\n%s", usage.c_str(), named(help).c_str());
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::printf("%s\n", versionLine().c_str());
        return 0;
    }
    std::fprintf(stderr, "%s: unexpected argument \"%s\"\n%s\n", programName().c_str(),
                 arguments[0].c_str(), usage.c_str());
    return 2;
}

}  // namespace platform
