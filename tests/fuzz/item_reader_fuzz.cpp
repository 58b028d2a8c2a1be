// Any text through the sequential item reader: strings and numbers alternately until the
// reader reports input past end. A number too large for a float is an overflow and an item
// past the string limit is "string too long"; reading goes on after either. Each read
// consumes at least one character, so more reads than the text has characters is a fault.
// The same text is read a second time in small pieces, as files are, and every item and
// error must be the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos/errors.h"
#include "platform/dos/item_reader.h"

namespace {

struct Outcome {
    std::string item;
    int error = 0;
    bool operator==(const Outcome&) const = default;
};

Outcome readOne(platform::ItemReader& reader, bool number) {
    Outcome outcome;
    try {
        outcome.item = number ? std::to_string(reader.readNumber()) : reader.readString();
    } catch (const platform::BasicError& error) {
        outcome.error = error.code();
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t piece = size ? 1 + data[0] % 61 : 1;
    std::size_t at = 0;
    platform::ItemReader whole(text);
    platform::ItemReader pieces([&](char* buffer, std::size_t capacity) {
        const std::size_t n = std::min({piece, capacity, text.size() - at});
        text.copy(buffer, n, at);
        at += n;
        return n;
    });
    for (std::size_t reads = 0;; ++reads) {
        if (reads > size) __builtin_trap();
        const bool number = reads % 2 == 1;
        const Outcome outcome = readOne(whole, number);
        if (!(readOne(pieces, number) == outcome)) __builtin_trap();
        if (outcome.error == platform::err::InputPastEnd) break;
        if (outcome.error == 0 || outcome.error == platform::err::StringTooLong) continue;
        if (!(number && outcome.error == platform::err::Overflow)) __builtin_trap();
    }
    return 0;
}
