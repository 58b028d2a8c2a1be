// Starting a child program on this PC in the browser: there are no processes, so the child's
// main is called here, in the same module, with the child's environment and current folder in
// place of this program's for its run. Everything else is as on Linux: the PC's state goes to
// the child and comes back through the same hand-over file, the child goes on from this
// program's machine time and hands its end time back.
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/backends/web/web_programs.h"
#include "platform/host/host.h"
#include "platform/machine/handover.h"
#include "platform/machine/input_script.h"
#include "platform/machine/pc.h"

extern char** environ;

namespace platform {

namespace web {

namespace {
std::map<std::string, ProgramMain>& programs() {
    static std::map<std::string, ProgramMain> all;
    return all;
}
}  // namespace

void addProgram(const std::string& name, ProgramMain main) {
    programs()[name] = main;
}

ProgramMain programNamed(const std::string& name) {
    const auto found = programs().find(name);
    return found == programs().end() ? nullptr : found->second;
}

}  // namespace web

namespace {

// The process's environment, current folder and program name, put back when the child's run
// ends however it ends.
class ProgramContext {
public:
    ProgramContext() : name_(programName()) {
        for (char** entry = environ; entry && *entry; ++entry) saved_.emplace_back(*entry);
        char folder[4096];
        if (::getcwd(folder, sizeof folder)) folder_ = folder;
    }
    ~ProgramContext() {
        replaceEnvironment(saved_);
        if (!folder_.empty()) [[maybe_unused]]
            const int changed = ::chdir(folder_.c_str());
        setProgramName(name_);
    }
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    static void replaceEnvironment(const std::vector<std::string>& entries) {
        std::vector<std::string> names;
        for (char** entry = environ; entry && *entry; ++entry) {
            const std::string text = *entry;
            names.push_back(text.substr(0, text.find('=')));
        }
        for (const std::string& name : names) ::unsetenv(name.c_str());
        for (const std::string& entry : entries) {
            const auto equals = entry.find('=');
            if (equals == std::string::npos) continue;
            ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
    }

private:
    std::vector<std::string> saved_;
    std::string folder_;
    std::string name_;
};

// A descriptor of this program's that the child may close as its own.
std::string childsCopy(const std::string& fd) {
    if (fd.empty() || fd.find_first_not_of("0123456789") != std::string::npos) return fd;
    const int copy = ::dup(std::atoi(fd.c_str()));
    return copy < 0 ? fd : std::to_string(copy);
}

}  // namespace

int Pc::runChild(const std::string& path, const std::vector<std::string>& arguments,
                 std::map<std::string, std::string> env, const std::string& folder) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const web::ProgramMain main = web::programNamed(name);
    if (!main) raise(err::IllegalFunctionCall);
    // Keys typed up to now are the child's too.
    backend_->pollEvents(*this);
    feedPendingKeys();

    const int record = createHandOverFile();
    PcHandOver state = handOverState();
    if (recorder_) {
        recordFrames();
        state.recording = recorder_->handOver();
    }
    if (record >= 0 && writeHandOverFile(record, encodeHandOver(state, HandOverWay::ToChild)))
        env["TAVRO_PC_FD"] = std::to_string(record);
    if (env.count("TAVRO_MACHINE_FD"))
        env["TAVRO_MACHINE_FD"] = childsCopy(env["TAVRO_MACHINE_FD"]);

    std::vector<std::string> entries;
    for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::fflush(stdout);
    std::fflush(stderr);
    presentNow();
    backend_->suspend();
    int status = 0;
    {
        ProgramContext context;
        ProgramContext::replaceEnvironment(entries);
        if (::chdir(folder.c_str()) != 0) status = 127;
        if (status == 0) status = main(static_cast<int>(args.size()), argv.data());
    }
    if (record >= 0) {
        const auto bytes = readHandOverFile(record);
        if (const auto back =
                bytes ? decodeHandOver(*bytes, HandOverWay::BackToParent) : std::nullopt) {
            takeOverScreen(*back, true);
            takeOverKeyboard(*back);
            if (script_) script_->setPosition(back->scriptLinesDone);
            if (recorder_ && back->recording && back->recording->path == recorder_->path()) {
                recorder_->takeBack(*back->recording);
                recordedState_.clear();
                if (back->recording->ended) recorder_.reset();  // F11 in the child
            }
            if (back->closed) closePending_ = true;
        }
        ::close(record);
    }
    backend_->resume();
    shownState_.clear();
    presentNow();
    return status;
}

int Pc::waitForChild(int, int) {
    return 0;  // the child has ended when its main returns
}

}  // namespace platform
