#include "game/core/shutdown.h"

#include <string>

#include "game/palette/effects.h"
#include "platform/dos/numbers.h"
#include "platform/host/host.h"

namespace game {

namespace {

// Prints a line on the screen and, so it survives the window, on standard error.
void report(platform::Pc& pc, const std::string& line) {
    pc.console().printLine(line);
    platform::warn(line);
}

// The file and the host's reason behind an error, on standard error only: the screen keeps
// the DOS program's own text.
void explain(const platform::BasicError& error) {
    if (!error.detail().empty()) platform::warn(error.detail());
}

[[noreturn]] void ERRTRAP(GameState& state, const platform::BasicError& error) {
    const int code = error.code();
    platform::Console& con = state.pc.console();
    con.locate(1, 1);
    report(state.pc, "Crap.  Error code numero" + platform::printForm(code));
    if (code == platform::err::IllegalFunctionCall) report(state.pc, "Illegal function call...");
    if (code == platform::err::OutOfMemory) report(state.pc, "Out of memory?  WTF?!");
    explain(error);
    try {
        state.pc.keyboard().waitKey();
    } catch (const platform::ProgramExit&) {
        // No key will come (an exhausted input script, a closed window): the error still ends it.
    }
    throw platform::ProgramExit{exitError};
}

[[noreturn]] void fileMissing(GameState& state, const char* message,
                              const platform::BasicError& error) {
    state.pc.console().printLine();
    report(state.pc, message);
    explain(error);
    holdScreen(state.pc);
    throw platform::ProgramExit{exitError};
}

// Before any trap is armed: the error's standard message and a key prompt.
[[noreturn]] void runtimeReport(GameState& state, const platform::BasicError& error) {
    platform::Console& con = state.pc.console();
    if (state.pc.video().mode() != 0x03) state.pc.video().setMode(0x03);
    if (con.column() > 1) con.newLine();
    report(state.pc, platform::errorMessage(error.code()));
    explain(error);
    con.printLine("Press any key to continue");
    holdScreen(state.pc);
    throw platform::ProgramExit{exitError};
}

// The closing text: the credit, the note and the signature.
constexpr const char* closingLines[] = {
    "Tavro",
    "A demo by the Tavro team, 1996-1997",
    "",
    "Hey!  You finally got the long awaited demo!",
    "It's not supposed to be as phenomenal as I",
    "claim the final to be, it's just a little",
    "taste-bud savorer.  Nonetheless, this should",
    "tide you over until the final Tavro...",
    "",
    "    -- the Tavro team",
    "    tavro@example.org",
    "    http://tavro.example.org/",
    "",
    "",
};

}  // namespace

void holdScreen(platform::Pc& pc) {
    pc.presentNow();
    try {
        pc.keyboard().waitKey();
    } catch (const platform::ProgramExit&) {
        // The window was closed, or no key will come (an exhausted input script): that is the key.
    }
}

void endWithError(GameState& state, const platform::BasicError& error) {
    switch (state.trap) {
        case ErrorTrap::ERRTRAP:
            ERRTRAP(state, error);
        case ErrorTrap::PALNF:
            fileMissing(state, "    Palette data not found!", error);
        case ErrorTrap::TEXTNF:
            fileMissing(state, "    Dialogue file not found!", error);
        case ErrorTrap::None:
            break;
    }
    runtimeReport(state, error);
}

void QUIT(GameState& state) {
    try {
        RIPPLE(state.kernel);
        platform::Pc& pc = state.pc;
        pc.video().setMode(0x12);
        pc.video().setMode(0x03);
        platform::Console& con = pc.console();
        con.cls();
        con.locate(1, 1);
        con.color(15);
        for (const char* line : closingLines) {
            con.printLine(line);
            std::printf("%s\n", line);
        }
        std::fflush(stdout);
        holdScreen(pc);
    } catch (const platform::BasicError& error) {
        endWithError(state, error);
    }
    throw platform::ProgramExit{exitNormal};
}

}  // namespace game
