// The player's settings and how the command line sets them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace player {

// A frame delay of this value stands for "no -t given": the file's own delay is used.
inline constexpr std::uint16_t delayNotGiven = 17969;
// A play count of this value plays for ever.
inline constexpr std::uint16_t playForever = 65535;

enum class BarPlace { Top, Bottom };

struct Settings {
    std::string fileName;  // upper case, as given (the extension is added when the file is found)
    std::uint16_t frameDelay = delayNotGiven;  // ticks of 1/1024 s
    std::uint16_t playCount = playForever;
    bool barShown = false;
    BarPlace barPlace = BarPlace::Bottom;
    bool pauseEveryFrame = false;
    bool infoOnly = false;
    bool useXms = true;
    bool checkCpu = true;
    bool checkVideo = true;
    bool checkSize = true;
};

struct ParsedArguments {
    enum class Outcome { Play, ProgramInformation, Error };
    Outcome outcome = Outcome::Play;
    Settings settings;
    std::string error;  // the message, for Outcome::Error
};

// Examines the arguments from first to last. An option is "-" and a letter (either case) with
// its value after the letter; any other argument is the file name (the last one counts). The
// first faulty option ends the examination with its message; -? ends it at once.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

// A whole decimal number with an optional sign; nothing when the text is anything else.
// Values beyond the 32-bit range are held at its ends.
bool parseWholeNumber(const std::string& text, std::int64_t& value);

std::string upperCase(std::string text);

}  // namespace player
