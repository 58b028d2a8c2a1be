// Any text as the host settings file: refused with the line it stops at, or parsed into
// settings that are written back to a text that parses to the same settings, and whose
// controller keys can be worked out for each program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto settings = platform::parseSettings(text, &problem);
    if (!settings) {
        if (problem.rfind("line ", 0) != 0) __builtin_trap();
        return 0;
    }
    if (platform::parseSettings(platform::settingsText(*settings)) != settings) __builtin_trap();
    for (const char* program : {"tavro", "play", "setup"})
        (void)platform::controllerKeysFor(program, *settings);
    return 0;
}
