// Any text as an input script: parsed, or refused with a ScriptError naming its line. Nothing
// else may happen (no overflow, no other exception), and what is accepted is in time order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pc/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        platform::InputScript script = platform::InputScript::parse(text, "fuzz");
        std::int64_t previous = 0;
        for (; !script.done(); script.pop()) {
            const platform::ScriptLine& line = script.peek();
            if (line.timeNs < previous || line.lineNumber < 1) __builtin_trap();
            previous = line.timeNs;
        }
    } catch (const platform::ScriptError& error) {
        if (std::string_view(error.what()).rfind("fuzz:", 0) != 0) __builtin_trap();
    }
    return 0;
}
