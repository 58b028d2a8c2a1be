/*
 * Builds the player's texts as lists of lines without line ends of their own, leaving the printing
 * to the caller. Signs outside ASCII are written as code page 437 bytes, so the strings are not
 * valid UTF-8. The number lines pad to fixed columns, which keeps the values under each other only
 * while the labels keep their lengths.
 */
#include "player/messages.h"

#include <cstdio>

namespace player {

namespace {

// Code page 437 signs of the usage text.
constexpr char upArrow = '\x18';
constexpr char vertical = '\xB3';
constexpr char corner = '\xC0';
constexpr char horizontal = '\xC4';
constexpr char micro = '\xE6';

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// A label followed by a number right-aligned in 12 columns.
std::string numberLine(const std::string& label, std::uint32_t value) {
    // The longest value, 4294967295, has 10 digits and is padded to 12, so with the terminator 13
    // of the 16 bytes are used.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%12u", static_cast<unsigned>(value));
    return label + digits;
}

}  // namespace

// Cuts after the last colon, backslash or slash: C:\ANIM\TEST.FLI gives TEST.FLI, C:TEST.FLI gives
// the same, and a name without any of them comes back whole.
std::string FileInfo::baseName() const {
    const auto cut = name.find_last_of(":\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::vector<std::string> bannerLines() {
    return {
        "",
        "Reelvue v1.01  FLI/FLC animation player by Tavro Software",
        "Copyright (c) 1996 Tavro Software. Freeware: copy it, do not sell it.",
        "",
    };
}

// The arrows stand in columns 19 and 29, counted from 0, under the middles of <options> and
// <filename> in the first line. Both connecting lines end so that their text starts in column 34,
// the same indent as the option list; a change to the first line means moving all of these.
std::vector<std::string> usageLines() {
    const std::string option = blanks(34);
    return {
        "USAGE: REELVUE <options> <filename>",
        blanks(19) + upArrow + blanks(9) + upArrow,
        blanks(19) + vertical + blanks(9) + corner + horizontal + horizontal + blanks(2) +
            "Filename of flX file",
        blanks(19) + corner + std::string(12, horizontal) + blanks(2) +
            "-?  = Information about this program",
        option + "-c  = No checking for CPU type",
        option + "-d  = Do not use XMS",
        option + "-hC = Show header at Top or Bottom of screen",
        option + "-i  = Information about the flX file",
        option + "-mX = Play flX X number of times",
        option + "-n  = No checking for MCGA mode support",
        option + "-p  = Pause between each frame",
        option + "-s  = No checking for flX size",
        option + "-tN = Set timedelay per frame to N " + micro + "-seconds",
    };
}

std::vector<std::string> programInformation() {
    return {
        "Program information:",
        "This program plays animations (sequences of pictures) made by programs like\n\r"
        "Autodesk Animator and 3d-Studio (fli and flc files). The program optionally\n\r"
        "loads the whole flX into XMS-memory, decodes it and shows the flX file frame\n\r"
        "by frame. The real-time clock is used for measuring the time-delay between\n\r"
        "each frame.",
        "The program only supports flc files in 320x200x256 format.",
        "",
        "Written by the Tavro team. Write to: reelvue@tavro-software.example",
        "Reelvue is freeware from Tavro Software, 1996.",
    };
}

// Labels of numbers are 25 characters wide and the numbers 12, so the type, three letters after a
// label of 34, ends in the same column. The delay label starts as a std::string because adding a
// char to a plain literal would move the pointer instead of appending.
std::vector<std::string> fileInformationLines(const FileInfo& info) {
    return {
        "Information about: " + info.name,
        "Filetype:                         " + info.type(),
        numberLine("Filesize:                ", info.size),
        numberLine("Number of frames:        ", info.frames),
        numberLine(std::string("Original delay (") + micro + "s):     ", info.delay),
        numberLine("Screen width:            ", info.width),
        numberLine("Screen heigth:           ", info.height),
        numberLine("Bits pr. pixel:          ", info.depth),
    };
}

std::string closingLine(const std::string& fileName, std::uint16_t delay) {
    return "Last timedelay while playing " + fileName + " was " + std::to_string(delay) + ".";
}

}  // namespace player
