#include "setup/dialogue.h"

#include <cctype>
#include <string>

#include "platform/dos/errors.h"
#include "platform/dos/numbers.h"
#include "platform/host/host.h"
#include "platform/pc/pc.h"
#include "setup/config.h"

namespace setup {

namespace {

std::string askSound(platform::Pc& pc) {
    platform::Console& con = pc.console();
    con.locate(1, 1);
    con.printLine("Sound Card?");
    for (;;) {
        const int key = std::toupper(pc.keyboard().waitKey().ascii);
        if (key == 'Y' || key == 'N') return std::string(1, static_cast<char>(std::tolower(key)));
    }
}

std::string askDirectory(platform::Pc& pc) {
    platform::Console& con = pc.console();
    con.locate(2, 1);
    con.printLine("Please enter main directory files are in: ");
    con.printLine("    Example: \"C:\\tavro\\\"");
    con.locate(2, 43);
    std::string directory = con.lineInput();
    con.locate(4, 1);
    return directory;
}

float askDelay(platform::Pc& pc) {
    platform::Console& con = pc.console();
    con.locate(4, 1);
    con.printLine("Enter delay factor: ");
    con.printLine("    1-9, 1 being no delay and 9 being a big one.");
    for (;;) {
        con.locate(4, 19);
        const float delay = static_cast<float>(con.inputNumber());
        if (delay >= 1 && delay <= 9) return delay;
        con.locate(4, 19);
        con.print(std::string(25, ' '));
    }
}

// A summary row shows only what it says: the rest of its line is cleared, so nothing of an
// earlier attempt's longer answer stays beside it.
void summaryRow(platform::Console& con, const std::string& text) {
    con.print(text);
    con.clearToLineEnd();
}

void showSummary(platform::Pc& pc, const Config& config) {
    platform::Console& con = pc.console();
    con.locate(5, 79);
    con.printLine();
    con.printLine();
    summaryRow(con, "Sound:     " + config.sound);
    con.newLine();
    summaryRow(con, "Directory: " + config.directory);
    con.newLine();
    summaryRow(con, "Delay:    " + platform::printForm(config.delay));
    con.newLine();
    summaryRow(con, "Writing...");
}

// The folder typed is expected to end with a separator; its last character is dropped. The
// file goes there, or into `configFolder` when one is given (an installed game's user folder):
// the typed folder is still entered, so one that cannot be used is refused as before.
// A failure is raised again once standard error has the reason the screen does not give.
void writeInto(platform::Pc& pc, const Config& config, const std::string& configFolder) {
    const std::string& typed = config.directory;
    const auto said = [](const platform::BasicError& error, const std::string& what) {
        platform::warn(what + " (" + (error.detail().empty() ? error.what() : error.detail()) +
                       ")");
    };
    try {
        pc.dos().chdir(typed.empty() ? std::string() : typed.substr(0, typed.size() - 1));
    } catch (const platform::BasicError& error) {
        said(error, typed.empty() ? std::string("no folder was typed")
                                  : "the folder \"" + typed + "\" cannot be entered");
        throw;
    }
    try {
        if (!configFolder.empty()) pc.dos().chdir(configFolder);
        writeConfig(pc.dos(), config);
    } catch (const platform::BasicError& error) {
        said(error, std::string("cannot write ") + configName);
        throw;
    }
}

}  // namespace

void runDialogue(platform::Pc& pc, const std::string& configFolder) {
    platform::Console& con = pc.console();
    con.cls();
    Config config;
    config.sound = askSound(pc);
    bool retry = false;
    for (;;) {
        config.directory = askDirectory(pc);
        if (!retry) config.delay = askDelay(pc);
        try {
            showSummary(pc, config);
            writeInto(pc, config, configFolder);
            break;
        } catch (const platform::BasicError&) {
            // Every failure here is taken as a folder that cannot be used.
            con.print("Directory invalid.  Please re-enter.");
            retry = true;
            con.locate(2, 1);
        }
    }
    con.print("done." + std::string(52, ' '));
    // The rows down to the last line are cleared on the way, so no failure message of an
    // earlier, longer attempt stays below the summary.
    for (int line = 0; line < 3; ++line) {
        con.clearToLineEnd();
        con.newLine();
    }
    summaryRow(con, "Type \"Tavro\" to start.");
    con.newLine();
}

}  // namespace setup
