// tavro: the game.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "game/core/main_program.h"
#include "game/core/state.h"
#include "platform/command_line.h"
#include "platform/host.h"
#include "platform/input_script.h"
#include "platform/pc.h"
#include "setup/config.h"

namespace {

const char* const help =
    "A top-down role-playing demo in a 320x200 window. It takes no arguments.\n"
    "\n"
    "Installed, it reads tavro.cfg (sound card, game folder, delay factor) from\n"
    "~/.config/tavro ($XDG_CONFIG_HOME/tavro), writes a default there on the first run, and\n"
    "keeps the window's size and fullscreen state and the music volume in settings.ini beside\n"
    "it; tavro-setup asks for the configuration again. A portable copy (a tavro.cfg beside the\n"
    "programs) reads tavro.cfg from the folder it is started in.\n"
    "\n"
    "Arrow keys walk, Space acts, Esc ends the game, Alt+Enter toggles fullscreen, F12 saves a\n"
    "screenshot, F11 starts and stops a recording.\n"
    "\n"
    "Environment: TAVRO_VIDEO (window, terminal, headless), TAVRO_SCALE, TAVRO_FULLSCREEN,\n"
    "TAVRO_VOLUME (0-100), TAVRO_AUDIO (sdl, none, wav:PATH), TAVRO_SOUNDFONT, TAVRO_CLOCK,\n"
    "TAVRO_INPUT, TAVRO_SHOTS, TAVRO_RECORD (PATH.fli or PATH.flc). See tavro(6).\n";

// An installed game's first run: the default tavro.cfg in the user's folder, the DOS current
// folder the game starts in.
void writeFirstConfig(platform::Pc& pc, const platform::HostFolders& folders) {
    if (pc.dos().fileExists(setup::configName)) return;
    const bool sound = platform::musicCanPlay(pc.options().audio);
    try {
        setup::writeConfig(pc.dos(), setup::defaultConfig(folders.dataFolder, sound));
        platform::warn("wrote " + folders.userFolder + "/" + setup::configName + " (sound " +
                       (sound ? "y" : "n") + ", delay factor 5); run tavro-setup to change it");
    } catch (const platform::BasicError& error) {
        platform::warn("cannot write " + folders.userFolder + "/" + setup::configName + " (" +
                       error.what() + ")");
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::setProgramName(argc > 0 ? argv[0] : "tavro");
    if (auto status = platform::answerArguments(
            std::vector<std::string>(argv + std::min(argc, 1), argv + argc), platform::noArguments,
            help))
        return *status;
    try {
        const platform::HostFolders folders = platform::hostFolders();
        platform::PcOptions options =
            platform::optionsFrom("tavro", platform::VideoKind::Window, folders.settingsPath());
        if (folders.installed) {
            if (!platform::makeUserFolder(folders.userFolder)) return 1;
            options.startFolder = folders.userFolder;
        }
        platform::Pc pc(options);
        if (folders.installed) writeFirstConfig(pc, folders);
        game::GameState state(pc);
        // Closing the window ends the game at once, the picture left as it was.
        pc.setCloseHandler([] { throw platform::ProgramExit{0}; });
        return game::runGame(state);
    } catch (const platform::ProgramExit& exit) {
        return exit.status;
    } catch (const platform::ScriptError& e) {
        platform::warn(e.what());
        return 2;
    } catch (const std::exception& e) {
        platform::warn(e.what());
        return 1;
    }
}
