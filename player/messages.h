// The player's messages and texts, in code page 437 as the console prints them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace player {

// Every check that fails ends the player through the error exit with one of these messages,
// printed after "ERROR!  ".
namespace message {
inline constexpr const char* badDelay = "Can not parse delaynumber.";
inline constexpr const char* xmsError = "Unknown error with XMS.";
inline constexpr const char* fileNotFound = "File not found.";
inline constexpr const char* cannotOpen = "Can not open file.";
inline constexpr const char* noFrameBuffer = "Not enough memory for a frame buffer (64kb).";
inline constexpr const char* noMode13 = "Video mode 13h (320x200x256) not supported.";
inline constexpr const char* noFileName = "Filename not specified.";
inline constexpr const char* delayMissing = "Delaynumber is missing.";
inline constexpr const char* pathNotFound = "Path not found.";
inline constexpr const char* unknownCommand = "Unknown command.";
inline constexpr const char* unknownFileType = "Unknown type of file.";
inline constexpr const char* delayTooBig = "Delay number too big.";
inline constexpr const char* notEnoughXms = "Not enough XMS for file (use -d option to play).";
inline constexpr const char* wrongSize = "Only flXs of 320x200x256 are supported.";
inline constexpr const char* fileError = "Unknown file error.";
inline constexpr const char* badHeaderPlace = "Place of header is wrong.";
inline constexpr const char* needs286 = "Program requires at least an 80286 processor.";
inline constexpr const char* wildcards = "Wildcards not allowed in filename.";
inline constexpr const char* badMultiple = "Can not parse multiple number.";
inline constexpr const char* multipleMissing = "Multiple number is missing.";
inline constexpr const char* multipleTooBig = "Multiple number too big.";
inline constexpr const char* unknownChunk = "Unknown chunk type found in flX.";
// A record whose data does not fit the frame buffer, or a file without a single frame.
inline constexpr const char* damaged = "Damaged flX file.";
}  // namespace message

// Raised anywhere in the player to take the error exit with `what()` as the message.
class PlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the player knows about the file for its displays.
struct FileInfo {
    std::string name;  // upper case, with the extension the player chose
    bool flc = false;
    std::uint32_t size = 0;
    std::uint16_t frames = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t depth = 0;
    std::uint16_t delay = 0;  // the file's own frame delay in ticks
    std::string type() const { return flc ? "flc" : "fli"; }
    // The name without drive and folders.
    std::string baseName() const;
};

// The lines printed at the start of every run (an empty line, title, notice, empty line).
std::vector<std::string> bannerLines();
// The usage text printed when there are no arguments.
std::vector<std::string> usageLines();
// The program information of -?: printed as is (its middle lines share one text whose line
// breaks are the bytes 0Ah 0Dh).
std::vector<std::string> programInformation();
// The information about the file of -i.
std::vector<std::string> fileInformationLines(const FileInfo& info);
// The closing line printed when the delay was changed while playing.
std::string closingLine(const std::string& fileName, std::uint16_t delay);

}  // namespace player
