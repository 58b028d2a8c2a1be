// Any text as user-dirs.dirs: the pictures folder it names is absolute, with no separator at
// its end, or there is none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string pictures = platform::picturesLineOf(text, "/home/user");
    if (pictures.empty()) return 0;
    if (pictures.front() != '/') __builtin_trap();
    if (pictures.size() > 1 && pictures.back() == '/') __builtin_trap();
    if (pictures.size() > size + 10) __builtin_trap();  // "$HOME" is the only thing expanded
    return 0;
}
