// setup: asks for the sound card, the game folder and the delay factor, and writes tavro.cfg.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/font8x8.h"
#include "platform/input_script.h"
#include "platform/pc.h"
#include "setup/dialogue.h"

namespace {

// The text screen's lines down to the last one that holds something, as UTF-8.
std::string screenText(platform::Pc& pc) {
    std::string out;
    std::string pending;
    for (int row = 0; row < platform::Video::textRows; ++row) {
        std::string line;
        for (int column = 0; column < platform::Video::textColumns; ++column)
            line += static_cast<char>(pc.video().cells()[row * platform::Video::textColumns + column] & 0xFF);
        line.erase(line.find_last_not_of(' ') + 1);
        pending += platform::cp437ToUtf8(line) + "\n";
        if (!line.empty()) {
            out += pending;
            pending.clear();
        }
    }
    return out;
}

}  // namespace

int main() {
    platform::PcOptions options = platform::optionsFromEnvironment("setup", platform::VideoKind::Terminal);
    options.audio.kind = platform::AudioKind::None;  // setup plays no music
    std::string finalScreen;
    int status = 0;
    try {
        platform::Pc pc(options);
        try {
            setup::runDialogue(pc);
        } catch (const platform::ProgramExit& exit) {
            status = exit.status;
        }
        finalScreen = screenText(pc);
    } catch (const platform::ProgramExit& exit) {
        return exit.status;
    } catch (const platform::ScriptError& e) {
        std::fprintf(stderr, "setup: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup: %s\n", e.what());
        return 1;
    }
    // The terminal gives its screen back when the program ends; leave the dialogue readable.
    if (options.video == platform::VideoKind::Terminal && status == 0) std::fputs(finalScreen.c_str(), stdout);
    return status;
}
