// Any bytes as an animation given to the flic tool, on its in-memory path: the header and the
// chunk names of one pass (`flic info`), then the pass decoded into pictures with the file's own
// colours (`flic frames`). Every walk ends, and nothing is read or written out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "flic/flic.h"

namespace {

// Exactly sized, so that the sanitizer sees any access outside them.
struct Buffers {
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(flic::frameBufferSize + 1);
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(flic::pictureSize);
};

void info(std::span<const std::uint8_t> bytes, const flic::FileHeader& header, Buffers& b) {
    flic::MemorySource source(bytes);
    std::string line;
    flic::walkPass(source, header, b.frame, nullptr, nullptr, [&](const flic::PassFrame& f) {
        line.clear();
        for (const std::uint16_t type : flic::chunkTypes(f.data, f.record->chunks))
            line += flic::chunkName(type);
    });
}

void frames(std::span<const std::uint8_t> bytes, const flic::FileHeader& header, Buffers& b) {
    flic::MemorySource source(bytes);
    std::memset(b.pixels.data(), 0, b.pixels.size());
    flic::Picture picture(b.pixels.data(), flic::pictureSize);
    flic::FilePalette colours;
    flic::walkPass(source, header, b.frame, &picture, nullptr, [&](const flic::PassFrame& f) {
        colours.apply(f.data, f.record->chunks);
        if (picture.size() != flic::pictureSize) __builtin_trap();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Buffers buffers;
    const std::span<const std::uint8_t> bytes(data, size);
    flic::MemorySource source(bytes);
    const auto header = flic::readHeader(source);
    if (!header) return 0;
    info(bytes, *header, buffers);
    frames(bytes, *header, buffers);
    return 0;
}
