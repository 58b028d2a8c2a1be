// The command interpreter: a command line's program found in the programs' own folder and run
// on this PC by the program starter.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/program_starter.h"
#include "platform/host/host.h"

namespace platform {

using namespace hostpath;

namespace {

// The command line split as the command interpreter and a program's start-up code split it:
// words between blanks and tabs, a double-quoted stretch kept whole without its quotes.
std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

bool isExecutableFile(const std::string& path) {
    return isRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// The programs' own folder stands where DOS looked first (the current folder) and then along
// PATH: only our programs run, and a name is matched without regard to case. A name that
// carries a folder, a drive or wildcards names nothing here. ".COM" and ".EXE", which DOS would
// have tried, may be given and are left off.
std::string Dos::findProgram(std::string_view name) const {
    if (name.empty() || name.find_first_of("\\/:*?") != std::string_view::npos) return "";
    std::string base(name);
    const std::string lowered = lower(base);
    for (const char* extension : {".com", ".exe"}) {
        if (lowered.size() > 4 && lowered.compare(lowered.size() - 4, 4, extension) == 0)
            base.resize(base.size() - 4);
    }
    if (base == "." || base == "..") return "";
    const std::string entry = findEntry(programFolder_, base);
    const std::string path = join(programFolder_, entry.empty() ? base : entry);
    return isExecutableFile(path) ? path : "";
}

int Dos::shell(std::string_view commandLine) {
    std::vector<std::string> arguments = splitCommandLine(commandLine);
    if (arguments.empty()) return 0;
    const std::string program = findProgram(arguments.front());
    if (program.empty()) {
        console_.printLine("Bad command or file name");
        warn(arguments.front() + ": no such program in " + programFolder_);
        return 127;
    }
    if (!starter_) raise(err::IllegalFunctionCall);
    arguments.front() = program;
    return starter_->run({program, std::move(arguments), env_, cwd_});
}

}  // namespace platform
