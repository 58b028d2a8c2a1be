// The programs the page's module holds, by name: the command interpreter starts a child
// program by calling its main on the same PC, since a browser has no processes.
#pragma once

#include <string>

namespace platform::web {

using ProgramMain = int (*)(int argc, char** argv);

// Makes `main` the program `name` ("play") that the command interpreter can start.
void addProgram(const std::string& name, ProgramMain main);
// The main of program `name`, or null.
ProgramMain programNamed(const std::string& name);

}  // namespace platform::web
