// The seam where the command interpreter starts one of our programs on the same PC. On Linux
// the program is a process of its own that takes the PC over and hands it back; where there
// are no processes (a browser) the program's entry function runs on the same PC instead.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

struct ProgramStart {
    std::string path;                            // the program's file (findProgram)
    std::vector<std::string> arguments;          // the command line's words, path first
    std::map<std::string, std::string> environ;  // the DOS environment it starts with
    std::string folder;                          // the DOS current folder it starts in
};

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Runs the program to its end on this PC and gives its exit status (128 + N for a
    // program ended by signal N). Raises BasicError 7 when there is not enough memory to start
    // it, 5 for other failures to start.
    virtual int run(const ProgramStart& start) = 0;
};

}  // namespace platform
