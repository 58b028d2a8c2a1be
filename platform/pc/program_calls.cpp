// Starting a child program where there are no processes (a browser): the child's main is
// called here, in the same executable, with the child's environment, current folder and program
// name in place of this program's for its run. Everything else is as on Linux: the child's main
// makes its own Pc (its name, options, XMS and close handler, as a process of its own has
// them), which takes this PC over from the same hand-over record and hands it back; the child
// goes on from this program's machine time and hands its end time back.
#include "platform/pc/program_calls.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/errors.h"
#include "platform/host/host.h"
#include "platform/pc/child_program.h"
#include "platform/pc/child_start.h"
#include "platform/pc/handover.h"

extern char** environ;

namespace platform {

namespace {

std::map<std::string, ProgramMain>& programs() {
    static std::map<std::string, ProgramMain> all;
    return all;
}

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

// A descriptor of this program's that the child closes as its own when it ends.
std::string childsCopy(const std::string& fd) {
    if (fd.empty() || fd.find_first_not_of("0123456789") != std::string::npos) return fd;
    const int copy = ::dup(std::atoi(fd.c_str()));
    return copy < 0 ? fd : std::to_string(copy);
}

// The hand-over record in an anonymous file, closed when the child's run is over.
struct Record {
    int fd = createHandOverFile();
    ~Record() {
        if (fd >= 0) ::close(fd);
    }
};

class ProgramCallStarter final : public ProgramStarter {
public:
    explicit ProgramCallStarter(ChildHost& host) : host_(host) {}

    int run(const ProgramStart& start) override {
        const ProgramMain main = programNamed(start.path.substr(start.path.find_last_of('/') + 1));
        if (!main) raise(err::IllegalFunctionCall);
        std::map<std::string, std::string> env = childEnvironment(start.environ, host_.backend());
        MachineTimeChannel machineTime(host_.clock());
        machineTime.handOver(env);
        if (env.count("TAVRO_MACHINE_FD"))
            env["TAVRO_MACHINE_FD"] = childsCopy(env["TAVRO_MACHINE_FD"]);
        Record record;
        if (record.fd >= 0 && writeHandOverFile(record.fd, encodeHandOver(host_.handOverToChild(),
                                                                          HandOverWay::ToChild)))
            env["TAVRO_PC_FD"] = std::to_string(record.fd);

        std::fflush(stdout);
        std::fflush(stderr);
        host_.stepAside();
        const int status = call(main, start, env);
        host_.takeBack(handedBack(record));
        machineTime.takeBack();
        return status;
    }

private:
    static int call(ProgramMain main, const ProgramStart& start,
                    const std::map<std::string, std::string>& env) {
        std::vector<std::string> entries;
        for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
        std::vector<std::string> args = start.arguments;
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ProgramContext context;
        ProgramContext::replaceEnvironment(entries);
        if (::chdir(start.folder.c_str()) != 0) return 127;
        return main(static_cast<int>(args.size()), argv.data());
    }

    static std::optional<PcHandOver> handedBack(const Record& record) {
        if (record.fd < 0) return std::nullopt;
        const auto bytes = readHandOverFile(record.fd);
        return bytes ? decodeHandOver(*bytes, HandOverWay::BackToParent) : std::nullopt;
    }

    ChildHost& host_;
};

std::unique_ptr<ProgramStarter> makeProgramCallStarter(ChildHost& host) {
    return std::make_unique<ProgramCallStarter>(host);
}

}  // namespace

void addProgram(const std::string& name, ProgramMain main) {
    programs()[name] = main;
}

ProgramMain programNamed(const std::string& name) {
    const auto found = programs().find(name);
    return found == programs().end() ? nullptr : found->second;
}

void startProgramsAsCalls() {
    setProgramStarterMaker(makeProgramCallStarter);
}

}  // namespace platform
