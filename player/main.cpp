// play: the FLI/FLC animation player.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/input_script.h"
#include "platform/pc.h"
#include "player/player.h"

int main(int argc, char** argv) {
    try {
        // Text goes to standard output first; the screen moves to the chosen video (a window
        // unless told otherwise) only when there is something to play.
        platform::PcOptions options =
            platform::optionsFromEnvironment("play", platform::VideoKind::Window);
        const platform::VideoKind playVideo = options.video;
        options.video = platform::VideoKind::Headless;
        options.audio.kind = platform::AudioKind::None;  // the player makes no sound
        platform::Pc pc(options);
        pc.console().setEcho(true);
        return player::run(pc, std::vector<std::string>(argv + 1, argv + argc), playVideo);
    } catch (const platform::ProgramExit& exit) {
        return exit.status;
    } catch (const platform::ScriptError& e) {
        std::fprintf(stderr, "play: %s\n", e.what());
        return 2;
    } catch (const platform::BasicError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "play: %s (error %d)\n", e.what(), e.code());
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "play: %s\n", e.what());
    }
    return 1;
}
