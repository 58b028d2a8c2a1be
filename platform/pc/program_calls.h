// Programs held in this one executable, by name, and a ProgramStarter that starts them as calls
// of their mains: where the host has no processes (the web page's module holds the game, setup
// and the player), the command interpreter starts a child program that way.
#pragma once

#include <string>

namespace platform {

using ProgramMain = int (*)(int argc, char** argv);

// Makes `main` the program `name` ("play") that the command interpreter can start.
void addProgram(const std::string& name, ProgramMain main);
// The main of program `name`, or null.
ProgramMain programNamed(const std::string& name);

// Makes every Pc made from now on start the command interpreter's programs as calls of their
// mains (with the child's environment, folder and name, and the hand-over record as a process of
// its own takes it).
void startProgramsAsCalls();

}  // namespace platform
