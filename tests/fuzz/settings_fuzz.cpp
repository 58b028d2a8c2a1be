// Any text as the host settings file: parsed, or refused with the line it stops at. What is
// accepted is within range, is read back the same from the text the programs write, and gives
// controller keys for each program; the message naming a refused line is one printable line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/host_file.h"
#include "platform/pc/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto settings = platform::parseSettings(text, &problem);
    if (settings) {
        if (settings->scale < 0 || settings->scale > platform::maxScale || settings->volume < 0 ||
            settings->volume > 100)
            __builtin_trap();
        if (platform::parseSettings(platform::settingsText(*settings)) != settings)
            __builtin_trap();
        for (const char* program : {"tavro", "play", "setup"})
            (void)platform::controllerKeysFor(program, *settings);
        return 0;
    }
    if (problem.rfind("line ", 0) != 0) __builtin_trap();
    for (const char c : platform::shownInMessage(problem))
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
    return 0;
}
