/*
 * Picks the starter that runs child programs, prepares a child's environment and carries machine
 * time across its run. The starter comes from one function pointer shared by the whole process.
 * With a virtual clock, MachineTimeChannel opens a pipe: handOver puts the current time and the
 * write end's number in the environment, and takeBack reads decimal lines and moves the clock on
 * to the last valid one. handOver has to come before closeWriteEnd or takeBack, which give up the
 * write end.
 */
#include "platform/pc/child_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "platform/pc/child_program.h"

namespace platform {

namespace {
std::unique_ptr<ProgramStarter> makeChildProcessStarter(ChildHost& host) {
    return std::make_unique<ChildProcessStarter>(host);
}
ProgramStarterMaker starterMaker = makeChildProcessStarter;
}  // namespace

void setProgramStarterMaker(ProgramStarterMaker make) {
    // Null puts the default back, so starterMaker can be called without a check.
    starterMaker = make ? make : makeChildProcessStarter;
}

std::unique_ptr<ProgramStarter> makeProgramStarter(ChildHost& host) {
    return starterMaker(host);
}

std::map<std::string, std::string> childEnvironment(std::map<std::string, std::string> env,
                                                    const Backend& backend) {
    for (const char* name : {"TAVRO_INPUT", "TAVRO_MACHINE_NS", "TAVRO_MACHINE_FD", "TAVRO_PC_FD",
                             "TAVRO_PC_LINK_FD", "TAVRO_WINDOW_ID"})
        env.erase(name);
    const std::string geometry = backend.geometry();
    if (!geometry.empty()) env["TAVRO_WINDOW"] = geometry;
    return env;
}

MachineTimeChannel::MachineTimeChannel(Clock& clock) : clock_(clock) {
    if (clock.kind() != ClockKind::Virtual) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    ::fcntl(readFd_, F_SETFD, FD_CLOEXEC);
    ::fcntl(readFd_, F_SETFL, O_NONBLOCK);
}

MachineTimeChannel::~MachineTimeChannel() {
    closeWriteEnd();
    if (readFd_ >= 0) ::close(readFd_);
}

void MachineTimeChannel::handOver(std::map<std::string, std::string>& env) const {
    if (writeFd_ < 0) return;
    env["TAVRO_MACHINE_NS"] = std::to_string(clock_.nowNs());
    env["TAVRO_MACHINE_FD"] = std::to_string(writeFd_);
}

void MachineTimeChannel::closeWriteEnd() {
    if (writeFd_ >= 0) ::close(writeFd_);
    writeFd_ = -1;
}

void MachineTimeChannel::takeBack() {
    closeWriteEnd();
    if (readFd_ < 0) return;
    std::string text;
    char buffer[256];
    for (ssize_t n; text.size() < 4096 && (n = ::read(readFd_, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    std::int64_t end = -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // At most 18 digits keep stoll in range: 999999999999999999 is below the 64-bit limit of
        // about 9.22e18.
        if (line.empty() || line.size() > 18 ||
            line.find_first_not_of("0123456789") != std::string::npos)
            continue;
        end = std::stoll(line);
    }
    // An end time at or before the present leaves the clock alone.
    if (end > clock_.nowNs()) clock_.waitUntil(end);
}

}  // namespace platform
