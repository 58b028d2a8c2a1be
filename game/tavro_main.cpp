// tavro: the game.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/main_program.h"
#include "game/core/state.h"
#include "platform/dos/item_reader.h"
#include "platform/host/command_line.h"
#include "platform/host/host.h"
#include "platform/host/host_file.h"
#include "platform/music/midi.h"
#include "platform/music/soundfonts.h"
#include "platform/pc/input_script.h"
#include "platform/pc/pc.h"
#include "setup/config.h"

namespace {

const char* const help =
    "A top-down role-playing demo in a 320x200 window. It takes no arguments.\n"
    "\n"
    "Installed, it reads tavro.cfg (sound card, game folder, delay factor) from\n"
    "~/.config/tavro ($XDG_CONFIG_HOME/tavro), writes a default there on the first\n"
    "run, and keeps the window's size and fullscreen state and the music volume in\n"
    "settings.ini beside it, where soundfont= and a [controller] section may be\n"
    "added; tavro-setup asks for the configuration again. A portable copy (a\n"
    "tavro.cfg beside the programs) reads tavro.cfg from the folder it is started\n"
    "in.\n"
    "\n"
    "Arrow keys walk, Space acts, Esc ends the game, Alt+Enter toggles fullscreen,\n"
    "F12 saves a screenshot, F11 starts and stops a recording. A game controller's\n"
    "d-pad or stick walks, A acts, Start is Enter, Back ends.\n"
    "\n"
    "Environment: TAVRO_VIDEO (window, terminal, headless), TAVRO_SCALE,\n"
    "TAVRO_FULLSCREEN, TAVRO_RENDERER, TAVRO_VOLUME (0-100), TAVRO_AUDIO (sdl, none,\n"
    "wav:PATH), TAVRO_SOUNDFONT, TAVRO_CLOCK, TAVRO_INPUT, TAVRO_SHOTS, TAVRO_RECORD\n"
    "(PATH.fli or PATH.flc). See tavro(6).\n";

// An installed game's first run: the default tavro.cfg in the user's folder, the DOS current
// folder the game starts in. Music is asked for whenever there is a soundfont to play it with,
// whatever this one run's TAVRO_AUDIO says (the file is kept for good): a host without an
// audio output at that moment plays on in silence, with one warning.
void writeFirstConfig(platform::Pc& pc, const platform::HostFolders& folders) {
    if (pc.dos().fileExists(setup::configName)) return;
    const bool sound = !platform::findSoundfont(pc.options().audio.soundfont).empty();
    try {
        setup::writeConfig(pc.dos(), setup::defaultConfig(folders.dataFolder, sound));
        platform::warn("wrote " + folders.userFolder + "/" + setup::configName + " (sound " +
                       (sound ? "y" : "n") + ", delay factor 5); run tavro-setup to change it");
    } catch (const platform::BasicError& error) {
        platform::warn("cannot write " + (error.detail().empty()
                                              ? folders.userFolder + "/" + setup::configName +
                                                    " (" + error.what() + ")"
                                              : error.detail()));
    }
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// An installed game's tavro.cfg that names a data folder which is gone. One that a first run
// wrote (an install's data tree, <prefix>/share/games/tavro, left behind by a moved prefix or
// an earlier install elsewhere) is pointed at the data tree this game has, keeping the sound
// and delay answers; any other is the user's, and the start-up's error screen says the rest.
void findTheDataAgain(platform::Pc& pc, const platform::HostFolders& folders) {
    const std::string file = folders.userFolder + "/" + setup::configName;
    // Read on the side, at no machine time: the start-up reads it again as it always did.
    const platform::HostText text = platform::readHostText(file);
    if (text.outcome != platform::HostText::Outcome::Read) return;
    setup::Config config;
    try {
        platform::ItemReader items(text.text);
        config.marker = items.readString();
        config.sound = items.readString();
        config.directory = items.readString();
        config.delay = static_cast<float>(items.readNumber());
    } catch (const platform::BasicError&) {
        return;  // a damaged file is the start-up's to report
    }
    if (config.marker != setup::configMarker) return;
    std::string folder = config.directory;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (folder.empty() || pc.dos().folderExists(folder)) return;
    if (!endsWith(folder, std::string("/") + platform::installedDataFolder()) ||
        folder == folders.dataFolder) {
        platform::warn("the game folder " + config.directory + " named in " + file +
                       " does not exist; run tavro-setup to choose it again");
        return;
    }
    config.directory = folders.dataFolder + "/";
    try {
        setup::writeConfig(pc.dos(), config);
        platform::warn("the game folder " + folder + " named in " + file +
                       " is gone; it now names " + config.directory +
                       " (sound and delay factor kept)");
    } catch (const platform::BasicError& error) {
        platform::warn("the game folder " + folder + " named in " + file +
                       " is gone, and the file cannot be rewritten (" +
                       (error.detail().empty() ? error.what() : error.detail()) +
                       "); run tavro-setup to choose it again");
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
        if (folders.installed) {
            writeFirstConfig(pc, folders);
            findTheDataAgain(pc, folders);
        }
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
