/*
 * Turns the command line into Settings, or into an outcome that ends the run early. The parser
 * splits each option into a letter and a value; the value helpers check the text, store the result
 * in the settings and return an error message, where an empty string means success. Numbers pass
 * through a shared parser that limits their size, so the helpers can tell unreadable text from a
 * number that is too big.
 */
#include "player/options.h"

#include "player/messages.h"

namespace player {

std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Takes an optional sign and then decimal digits only; an empty text, a lone sign or any other
// character gives false and leaves value unchanged.
bool parseWholeNumber(const std::string& text, std::int64_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // Holding the result at 2^32 after each digit keeps the next multiplication far from
        // overflow however long the text is. 99999999999 becomes 4294967296, which is still above
        // the callers' limits and is reported as too big.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - '0'), 1LL << 32);
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

namespace {

using Outcome = ParsedArguments::Outcome;

// Reads the value of -t; "" when it is good.
std::string delayValue(const std::string& text, Settings& settings) {
    if (text.empty()) return message::delayMissing;
    std::int64_t value = 0;
    if (!parseWholeNumber(text, value) || value < 0) return message::badDelay;
    if (value > 65534) return message::delayTooBig;
    settings.frameDelay = static_cast<std::uint16_t>(value);
    return "";
}

// Zero is refused as unreadable, not as out of range: 0 and -3 give badMultiple, 65536 gives
// multipleTooBig, and 1 to 65535 are stored.
std::string multipleValue(const std::string& text, Settings& settings) {
    if (text.empty()) return message::multipleMissing;
    std::int64_t value = 0;
    if (!parseWholeNumber(text, value) || value <= 0) return message::badMultiple;
    if (value > 65535) return message::multipleTooBig;
    settings.playCount = static_cast<std::uint16_t>(value);
    return "";
}

std::string headerValue(const std::string& text, Settings& settings) {
    settings.barShown = true;
    if (text.empty() || text == "B" || text == "b")
        settings.barPlace = BarPlace::Bottom;
    else if (text == "T" || text == "t")
        settings.barPlace = BarPlace::Top;
    else
        return message::badHeaderPlace;
    return "";
}

}  // namespace

// Stops at the first error or at -?, so the order matters: "-? -x" asks for the program
// information, while "-x -?" is an error. Otherwise later arguments replace earlier ones, the file
// name included.
ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
    ParsedArguments result;
    Settings& settings = result.settings;
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument[0] != '-') {
            settings.fileName = upperCase(argument);
            continue;
        }
        // A lone "-" has no letter and falls through to unknownCommand.
        const char letter = argument.size() > 1 ? upperCase(argument.substr(1, 1))[0] : '\0';
        // The value follows the letter directly, so "-t500" gives "500". It keeps its case, which
        // is why headerValue tests both cases.
        const std::string value = argument.size() > 2 ? argument.substr(2) : "";
        std::string error;
        switch (letter) {
            case '?':
                result.outcome = Outcome::ProgramInformation;
                return result;
            case 'C':
                settings.checkCpu = false;
                break;
            case 'D':
                settings.useXms = false;
                break;
            case 'H':
                error = headerValue(value, settings);
                break;
            case 'I':
                settings.infoOnly = true;
                break;
            case 'M':
                error = multipleValue(value, settings);
                break;
            case 'N':
                settings.checkVideo = false;
                break;
            case 'P':
                settings.pauseEveryFrame = true;
                break;
            case 'S':
                settings.checkSize = false;
                break;
            case 'T':
                error = delayValue(value, settings);
                break;
            default:
                error = message::unknownCommand;
                break;
        }
        if (!error.empty()) {
            result.outcome = Outcome::Error;
            result.error = error;
            return result;
        }
    }
    return result;
}

}  // namespace player
