// The chunk encoders the file writer chooses among, each giving a whole chunk (header, data,
// even length); their lines are laid out by a shortest-path search in encode_chunks.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "flic/flic.h"

namespace flic::encoding {

inline constexpr std::size_t chunkHeaderSize = 6;

using Bytes = std::vector<std::uint8_t>;
using Levels = std::array<std::uint8_t, 768>;

// A picture of the encoder's: the pixels and their size.
struct Image {
    const std::uint8_t* pixels;
    Size size;
    const std::uint8_t* line(int y) const { return pixels + std::size_t{size.width} * y; }
};

// The smallest BYTE_RUN possible: per line a packet count and repeats of 127 pixels.
std::size_t smallestByteRun(Size size);

// The levels a file holds for a palette: 6 bits in FLI files, 8 bits in FLC files.
Levels fileLevels(const Levels& palette, bool eightBit, Format format);
std::uint16_t colourType(Format format);
// A colour chunk of levels already in the file's precision; empty when none changed.
Bytes colourChunk(const Levels& levels, const Levels* previous, std::uint16_t type);

Bytes byteRunChunk(Image picture);
Bytes fliCopyChunk(Image picture);
// DELTA_FLI: nothing when a line needs more packets than its count byte holds even as one long
// copy; empty when the pictures are equal.
std::optional<Bytes> deltaFliChunk(Image previous, Image picture);
// DELTA_FLC, for pictures of even width; empty when the pictures are equal.
Bytes deltaFlcChunk(Image previous, Image picture);

}  // namespace flic::encoding
