// Any text through the sequential item reader: strings and numbers alternately until the
// reader reports input past end. A number too large for a float is an overflow, after which
// reading goes on. Each read consumes at least one character, so more reads than the text has
// characters is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "platform/item_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::ItemReader reader(std::string(reinterpret_cast<const char*>(data), size));
    for (std::size_t reads = 0;; ++reads) {
        if (reads > size) __builtin_trap();
        const bool number = reads % 2 == 1;
        try {
            if (number)
                reader.readNumber();
            else
                reader.readString();
        } catch (const platform::BasicError& error) {
            if (error.code() == platform::err::InputPastEnd) break;
            if (!(number && error.code() == platform::err::Overflow)) __builtin_trap();
        }
    }
    return 0;
}
