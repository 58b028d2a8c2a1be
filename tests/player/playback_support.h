// What the playback tests share: an input script of shots and keys at machine times, a run of
// the player that reads the frame on the screen at each shot, and four frames of 100 ticks.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "player_support.h"

namespace playback_test {

using namespace player_test;

// An input script of shots and keys at machine times (ms).
struct Script {
    std::multimap<int, std::string> lines;
    Script& shot(int ms) {
        lines.emplace(ms, "shot s" + std::to_string(ms));
        return *this;
    }
    Script& shots(std::initializer_list<int> times) {
        for (int ms : times) shot(ms);
        return *this;
    }
    Script& key(int ms, const std::string& names) {
        lines.emplace(ms, "key " + names);
        return *this;
    }
    // Lines of "<ms> <action>".
    Script& linesOf(const std::string& text) {
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = text.substr(start, end - start);
            const std::size_t blank = line.find(' ');
            lines.emplace(std::stoi(line.substr(0, blank)), line.substr(blank + 1));
        }
        return *this;
    }
    std::string text() const {
        std::string out;
        for (const auto& [ms, line] : lines) out += std::to_string(ms) + " " + line + "\n";
        return out;
    }
};

struct Watched {
    PlayResult result;
    std::map<int, int> frames;       // shot time -> frame on the screen (absent: already ended)
    std::map<int, std::string> bar;  // shot time -> the bar's frame number field
};

inline Watched watch(const ScratchFolder& scratch, const std::vector<std::string>& arguments,
                     const Script& script, int barY = 194) {
    Watched watched;
    watched.result = runPlayer(scratch, arguments, scripted(script.text()));
    for (const auto& [ms, line] : script.lines) {
        if (line.rfind("shot", 0) != 0) continue;
        const std::string name = "s" + std::to_string(ms);
        if (!std::filesystem::exists(scratch.file(name + ".png"))) continue;
        const image::Picture picture = shot(scratch, name);
        watched.frames[ms] = frameShown(picture);
        if (picture.width == 320) watched.bar[ms] = readText(picture, 290, barY, 5);
    }
    return watched;
}

// Runs the player with a shot at each time of `frameAt` and the script lines `keys`.
inline PlayResult runWithShots(const ScratchFolder& scratch,
                               const std::vector<std::string>& arguments,
                               const std::map<int, int>& frameAt, const std::string& keys) {
    Script script;
    for (const auto& [ms, frame] : frameAt) script.shot(ms);
    return runPlayer(scratch, arguments, scripted(script.linesOf(keys).text()));
}

// Frames of 100 ticks (7/70 s) last 97.7 ms of machine time; playback starts about 9 ms in
// (the colour table written for frame 1 and read for the bar colours), so frame 2 is on the
// screen from 9 to 107 ms, frame 3 to 205, frame 4 to 303 and the ring frame to 400.
inline std::vector<std::uint8_t> fourFrames() {
    return makeAnimation(4, flic::Format::Fli, 7);
}

}  // namespace playback_test
