// What every way of starting a child program of ours shares, whether the child is a process of
// its own (child_program.h) or a call in the same module (the web page): which starter a Pc
// is made with, the child's environment, and the machine time it starts at and hands back.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/backends/backend.h"
#include "platform/dos/program_starter.h"
#include "platform/machine/clock.h"

namespace platform {

class ChildHost;

// What every Pc made from now on starts the command interpreter's programs with (by default a
// ChildProcessStarter). A host without processes puts its own in before the programs run.
using ProgramStarterMaker = std::unique_ptr<ProgramStarter> (*)(ChildHost& host);
void setProgramStarterMaker(ProgramStarterMaker make);
std::unique_ptr<ProgramStarter> makeProgramStarter(ChildHost& host);

// The child's environment: the program's own, the window's place for a child that opens one of
// its own. The input script and the rest of the PC go in the hand-over, not as variables.
std::map<std::string, std::string> childEnvironment(std::map<std::string, std::string> env,
                                                    const Backend& backend);

// With the virtual clock a child program of ours starts at the parent's machine time and
// reports the time it ended at through a pipe, so the parent goes on from there. A child that
// is not ours, or that dies before it reports, leaves the parent's clock where it was.
class MachineTimeChannel {
public:
    explicit MachineTimeChannel(Clock& clock);
    ~MachineTimeChannel();
    MachineTimeChannel(const MachineTimeChannel&) = delete;
    MachineTimeChannel& operator=(const MachineTimeChannel&) = delete;

    // Names the start time and the pipe's write end in the child's environment.
    void handOver(std::map<std::string, std::string>& env) const;
    void closeWriteEnd();
    // After the child: the last end time it reported, when it is a sound one.
    void takeBack();

private:
    Clock& clock_;
    int readFd_ = -1;
    int writeFd_ = -1;
};

}  // namespace platform
