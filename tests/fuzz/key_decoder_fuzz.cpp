// Any bytes as what a terminal sends: fed to the key decoder in pieces (the first byte sets
// their size), then flushed. Every key is one the BIOS knows (a scan code, and a character or
// none), and after a flush nothing is held back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/backends/terminal/key_decoder.h"

namespace {

void check(const std::vector<platform::BiosKey>& keys, std::size_t& total) {
    total += keys.size();
    for (const platform::BiosKey& key : keys)
        if (key.scan == 0 && key.ascii == 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    platform::TerminalKeyDecoder decoder;
    std::size_t keys = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        check(decoder.feed(bytes.substr(at, std::min(piece, bytes.size() - at))), keys);
    check(decoder.flush(), keys);
    if (decoder.pending()) __builtin_trap();
    // A byte gives at most two keys (ESC and the key of an Alt pair that ends unfinished).
    if (keys > 2 * bytes.size()) __builtin_trap();
    return 0;
}
