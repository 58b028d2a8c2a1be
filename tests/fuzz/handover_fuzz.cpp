// Any bytes as the record a parent program hands its child (or a child hands back): decoded
// both ways, it is refused or gives a state the devices can hold, and a decoded state encodes
// back to the same bytes. Nothing may be read or written out of bounds.
#include <cstdlib>
#include <string_view>

#include "platform/pc/handover.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto way : {platform::HandOverWay::ToChild, platform::HandOverWay::BackToParent}) {
        const auto state = platform::decodeHandOver(bytes, way);
        if (!state) continue;
        if (state->vram.size() != 64000 || state->cells.size() != 2000) std::abort();
        if (platform::encodeHandOver(*state, way) != bytes) std::abort();
    }
    return 0;
}
