// One PC across programs, the parent's side: the command interpreter's programs started as
// processes of their own that take this PC over and hand it back (Linux), the ProgramStarter
// the Pc puts in place unless another is given (Pc::useProgramStarter).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/backends/backend.h"
#include "platform/dos/program_starter.h"
#include "platform/machine/clock.h"
#include "platform/pc/handover.h"

namespace platform {

// What the PC does around a child program, whichever way it runs.
class ChildHost {
public:
    // The PC as the child takes it over, the keys typed up to now included and the recording
    // written out.
    virtual PcHandOver handOverToChild() = 0;
    // The screen shown as it is and the backend's screen and keyboard given up; and taken
    // back when the child could not be started.
    virtual void stepAside() = 0;
    virtual void stepBack() = 0;
    // After the child: what it left (nothing from a child that was not ours or died first),
    // and the screen and keyboard taken back.
    virtual void takeBack(const std::optional<PcHandOver>& state) = 0;
    // The user closed the window while the child ran: this program ends too.
    virtual void closedMeanwhile() = 0;
    virtual Backend& backend() = 0;
    virtual Clock& clock() = 0;

protected:
    ~ChildHost() = default;
};

// A child process: the hand-over record in an anonymous file, the link that brings it what is
// typed in this program's window, its environment and command line, the signals that end this
// program ending it first, and the wait with this window still ours to close.
class ChildProcessStarter final : public ProgramStarter {
public:
    explicit ChildProcessStarter(ChildHost& host) : host_(host) {}
    int run(const ProgramStart& start) override;

private:
    // The hand-over record, the command line and environment, the start, the wait and the
    // screen taken back.
    int runChild(const ProgramStart& start, std::map<std::string, std::string> env);
    // Waits for the child. A window stays ours to close meanwhile: its events are fetched,
    // what is typed is passed on, and closing it ends the child and then this program.
    int waitForChild(int pid, int link);

    ChildHost& host_;
};

}  // namespace platform
