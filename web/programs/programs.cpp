// The page's module holds the three programs; the page starts one by its name (argv[0], the
// program's path in the page's file tree), and hears when it has ended.
#include <cstdio>
#include <string_view>

#include "platform/pc/program_calls.h"

int tavroMain(int argc, char** argv);
int setupMain(int argc, char** argv);
int playMain(int argc, char** argv);

extern "C" void tavro_program_ended(int status);

int main(int argc, char** argv) {
    // The game starts the player through the command interpreter, in this module.
    platform::addProgram("tavro", tavroMain);
    platform::addProgram("setup", setupMain);
    platform::addProgram("play", playMain);
    platform::startProgramsAsCalls();
    std::string_view name = argc > 0 ? argv[0] : "tavro";
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos)
        name = name.substr(slash + 1);
    const int status = name == "setup"  ? setupMain(argc, argv)
                       : name == "play" ? playMain(argc, argv)
                                        : tavroMain(argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    tavro_program_ended(status);
    return status;
}
