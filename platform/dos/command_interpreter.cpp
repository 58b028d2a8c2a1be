// The command interpreter: a command line's program found in the programs' own folder and run
// on this PC, with the machine time handed down and taken back.
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/host_paths.h"
#include "platform/host/host.h"
#include "platform/machine/pc.h"

namespace platform {

using namespace hostpath;

namespace {

// With the virtual clock a child program of ours starts at the parent's machine time and
// reports the time it ended at through a pipe, so the parent goes on from there. A child that
// is not ours, or that dies before it reports, leaves the parent's clock where it was.
class MachineTimeChannel {
public:
    explicit MachineTimeChannel(Clock& clock) : clock_(clock) {
        if (clock.kind() != ClockKind::Virtual) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        readFd_ = fds[0];
        writeFd_ = fds[1];
        ::fcntl(readFd_, F_SETFD, FD_CLOEXEC);
        ::fcntl(readFd_, F_SETFL, O_NONBLOCK);
    }
    ~MachineTimeChannel() {
        closeWriteEnd();
        if (readFd_ >= 0) ::close(readFd_);
    }
    MachineTimeChannel(const MachineTimeChannel&) = delete;
    MachineTimeChannel& operator=(const MachineTimeChannel&) = delete;

    void handOver(std::map<std::string, std::string>& env) const {
        if (writeFd_ < 0) return;
        env["TAVRO_MACHINE_NS"] = std::to_string(clock_.nowNs());
        env["TAVRO_MACHINE_FD"] = std::to_string(writeFd_);
    }
    void closeWriteEnd() {
        if (writeFd_ >= 0) ::close(writeFd_);
        writeFd_ = -1;
    }
    // After the child: the last end time it reported, when it is a sound one.
    void takeBack() {
        closeWriteEnd();
        if (readFd_ < 0) return;
        std::string text;
        char buffer[256];
        for (ssize_t n; text.size() < 4096 && (n = ::read(readFd_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        std::int64_t end = -1;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line.size() > 18 ||
                line.find_first_not_of("0123456789") != std::string::npos)
                continue;
            end = std::stoll(line);
        }
        if (end > clock_.nowNs()) clock_.waitUntil(end);
    }

private:
    Clock& clock_;
    int readFd_ = -1;
    int writeFd_ = -1;
};

}  // namespace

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
        pc_.console().printLine("Bad command or file name");
        warn(arguments.front() + ": no such program in " + programFolder_);
        return 127;
    }
    arguments.front() = program;
    // The child's environment: the program's own, the window's place for a child that opens
    // one of its own, the machine time. The input script is handed over with the PC.
    std::map<std::string, std::string> env = env_;
    for (const char* name : {"TAVRO_INPUT", "TAVRO_MACHINE_NS", "TAVRO_MACHINE_FD", "TAVRO_PC_FD",
                             "TAVRO_PC_LINK_FD", "TAVRO_WINDOW_ID"})
        env.erase(name);
    const std::string geometry = pc_.backend().geometry();
    if (!geometry.empty()) env["TAVRO_WINDOW"] = geometry;
    MachineTimeChannel machineTime(pc_.clock());
    machineTime.handOver(env);
    const int status = pc_.runChild(program, arguments, std::move(env), cwd_);
    machineTime.takeBack();
    return status;
}

}  // namespace platform
