// play: the FLI/FLC animation player.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/host/command_line.h"
#include "platform/host/host.h"
#include "platform/host/output_status.h"
#include "platform/pc/input_script.h"
#include "platform/pc/pc.h"
#include "player/player.h"

namespace {

const char* const help =
    "Plays a 320x200 FLI or FLC animation in a window (FILE without an extension:\n"
    ".fli, then .flc). Started without arguments it prints its own usage screen.\n"
    "Options:\n"
    "  -?   information about the program       -i   information about the file\n"
    "  -c   no processor check                  -n   no check for the 256-colour mode\n"
    "  -d   do not keep the file in XMS memory  -s   no check of the file's size\n"
    "  -hT  header bar at the top (-hB bottom)  -p   pause after every frame\n"
    "  -mX  play X times                        -tN  time delay per frame N\n"
    "  --help, --version\n"
    "Esc stops playing, F12 saves a screenshot (play-0001.png, ...).\n"
    "Environment: TAVRO_VIDEO (window, terminal, headless), TAVRO_SCALE,\n"
    "TAVRO_FULLSCREEN, TAVRO_RENDERER, TAVRO_XMS_KB, TAVRO_CLOCK, TAVRO_INPUT,\n"
    "TAVRO_SHOTS, TAVRO_RECORD. See tavro-play(6).\n";

// --help and --version anywhere on the command line; every other argument is the player's.
int answerLongOption(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "--version")
            return *platform::answerArguments({argument}, "[options] FILE", help);
    }
    return -1;
}

int runProgram(int argc, char** argv) {
    platform::setProgramName(argc > 0 ? argv[0] : "play");
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    if (const int status = answerLongOption(arguments); status >= 0) return status;
    try {
        // Text goes to standard output first; the screen moves to the chosen video (a window
        // unless told otherwise) only when there is something to play. The PC knows the
        // program as play by whatever name it was started (tavro-play, installed): its
        // screenshots and recordings (play-0001.png), its controller's buttons and the settings'
        // [controller.play] go by that name.
        platform::PcOptions options =
            platform::optionsFromEnvironment("play", platform::VideoKind::Window);
        // Started through its public command, the window says so.
        if (platform::programName() == "tavro-play") options.title = "tavro-play";
        const platform::VideoKind playVideo = options.video;
        options.video = platform::VideoKind::Headless;
        options.audio.kind = platform::AudioKind::None;  // the player makes no sound
        platform::Pc pc(options);
        pc.console().setEcho(true);
        return player::run(pc, arguments, playVideo);
    } catch (const platform::ProgramExit& exit) {
        return exit.status;
    } catch (const platform::ScriptError& e) {
        platform::warn(e.what());
        return 2;
    } catch (const platform::BasicError& e) {
        std::fflush(stdout);
        platform::warn(std::string(e.what()) + " (error " + std::to_string(e.code()) + ")");
    } catch (const std::exception& e) {
        std::fflush(stdout);
        platform::warn(e.what());
    }
    return 1;
}

}  // namespace

// Whatever the program's own end, an output it could not write is said in the status.
int main(int argc, char** argv) {
    return platform::exitStatus(runProgram(argc, argv));
}
