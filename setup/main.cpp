// setup: asks for the sound card, the game folder and the delay factor, and writes tavro.cfg.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "image/font8x8.h"
#include "platform/host/command_line.h"
#include "platform/host/host.h"
#include "platform/pc/input_script.h"
#include "platform/pc/pc.h"
#include "setup/dialogue.h"

namespace {

const char* const help =
    "Asks whether there is a sound card, in which folder the game's files are and\n"
    "which delay factor (1-9) to use, and writes tavro.cfg. Installed, the file goes\n"
    "to ~/.config/tavro (XDG_CONFIG_HOME), where the game reads it; the folder typed\n"
    "must exist (the game's data is in /usr/share/games/tavro/ for an install in\n"
    "/usr). A portable copy writes it in the folder typed. When a folder is refused,\n"
    "standard error says why.\n"
    "\n"
    "Runs in this terminal; TAVRO_VIDEO=window opens a window instead.\n"
    "Environment: TAVRO_VIDEO (terminal, window, headless), TAVRO_INPUT,\n"
    "TAVRO_CLOCK, TAVRO_SHOTS, TAVRO_RECORD, TAVRO_SCALE, TAVRO_FULLSCREEN,\n"
    "TAVRO_RENDERER. See tavro-setup(6).\n";

// The text screen's lines down to the last one that holds something, as UTF-8.
std::string screenText(platform::Pc& pc) {
    std::string out;
    // Holds back blank rows until a row with text follows, so gaps inside the text stay and the
    // blank tail is dropped: rows "A", "", "B" and then blanks give "A", an empty line and "B".
    std::string pending;
    for (int row = 0; row < platform::Video::textRows; ++row) {
        std::string line;
        for (int column = 0; column < platform::Video::textColumns; ++column)
            line += static_cast<char>(
                pc.video().cells()[row * platform::Video::textColumns + column] & 0xFF);
        // For a row of spaces the search returns npos, and npos + 1 wraps to 0, so the whole row
        // is erased and counts as empty.
        line.erase(line.find_last_not_of(' ') + 1);
        pending += image::cp437ToUtf8(line) + "\n";
        if (!line.empty()) {
            out += pending;
            pending.clear();
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    platform::setProgramName(argc > 0 ? argv[0] : "setup");
    // The min keeps the start of the range from passing its end when argc is 0. A status returned
    // here ends the program before a folder is made or a screen opened.
    if (auto status = platform::answerArguments(
            std::vector<std::string>(argv + std::min(argc, 1), argv + argc), platform::noArguments,
            help))
        return *status;
    const platform::HostFolders folders = platform::hostFolders();
    if (folders.installed && !platform::makeUserFolder(folders.userFolder)) return 1;
    platform::PcOptions options;
    // Declared outside the try block, like options and status, because it is printed after the Pc
    // has been destroyed at the end of that block.
    std::string finalScreen;
    int status = 0;
    try {
        options =
            platform::optionsFrom("setup", platform::VideoKind::Terminal, folders.settingsPath());
        options.audio.kind = platform::AudioKind::None;  // setup plays no music
        platform::Pc pc(options);
        // A ProgramExit from the dialogue is caught while the Pc still exists, so the screen can
        // be copied below; with status 0 it is also printed. One thrown while the options are read
        // or the Pc is built goes to the outer handler and returns at once, with no screen to
        // show.
        try {
            setup::runDialogue(pc, folders.installed ? folders.userFolder : std::string());
        } catch (const platform::ProgramExit& exit) {
            status = exit.status;
        }
        finalScreen = screenText(pc);
    } catch (const platform::ProgramExit& exit) {
        return exit.status;
    } catch (const platform::ScriptError& e) {
        platform::warn(e.what());
        return 2;
    } catch (const std::exception& e) {
        platform::warn(e.what());
        return 1;
    }
    // The terminal gives its screen back when the program ends; leave the dialogue readable.
    if (options.video == platform::VideoKind::Terminal && status == 0)
        std::fputs(finalScreen.c_str(), stdout);
    return status;
}
