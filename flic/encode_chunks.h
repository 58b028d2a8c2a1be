// The chunk encoders the file writer chooses among, each giving a whole chunk (header, data,
// even length); their lines are laid out by a shortest-path search in encode_chunks.cpp. Each
// may be given a limit: a chunk that would be larger is given up as soon as that is known, so
// choosing among them costs little more than laying out the one that is kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "flic/flic.h"

namespace flic::encoding {

inline constexpr std::size_t chunkHeaderSize = 6;
inline constexpr std::size_t noLimit = std::numeric_limits<std::size_t>::max();

using Bytes = std::vector<std::uint8_t>;
using Levels = std::array<std::uint8_t, 768>;

// A picture of the encoder's: the pixels and their size.
struct Image {
    const std::uint8_t* pixels;
    Size size;
    const std::uint8_t* line(int y) const { return pixels + std::size_t{size.width} * y; }
};

// The pixels of one line that differ between two pictures: [first, end), empty when none do.
struct Span {
    int first = 0;
    int end = 0;
    bool empty() const { return end <= first; }
};

// Which pixels differ between two pictures of one size, line by line; found a machine word at a
// time, so an unchanged line costs a compare and nothing more.
struct Change {
    Change(Image previous, Image picture);
    std::vector<Span> lines;
    int firstLine = -1;  // -1: the pictures are equal
    int lastLine = -1;
    bool any() const { return firstLine >= 0; }
};

enum class DeltaKind { Fli, Flc };  // DELTA_FLI (bytes), DELTA_FLC (words, even widths)

enum class Op : std::uint8_t { Copy, Repeat };

struct Packet {
    int skip = 0;  // delta chunks only
    Op op = Op::Copy;
    int length = 0;  // pixels for BYTE_RUN and DELTA_FLI, words for DELTA_FLC
};

// A delta's lines laid out from the top, up to the line where the chunk would pass `limit`:
// the whole chunk, or the band of its lines from the top that fits a smaller chunk.
class DeltaLayout {
public:
    DeltaLayout(DeltaKind kind, Image previous, Image picture, const Change& change,
                std::size_t limit = noLimit);
    // Every changed line laid out within the limit (DELTA_FLI: and within its count bytes).
    bool complete() const { return complete_; }
    // The size of the chunk of the lines above `end` (every line: the whole chunk).
    std::size_t chunkSize(int end) const;
    // Where the band from the top whose chunk takes at most `budget` bytes ends: the first
    // changed line that does not fit, or the end of the lines laid out when every one does.
    int linesWithin(std::size_t budget) const;
    // The chunk of the changed lines above `end`; empty when none changed there.
    Bytes write(int end) const;

private:
    struct Line {
        std::uint32_t firstPacket = 0;
        std::uint32_t packets = 0;
        std::uint32_t bytes = 0;  // of the packets
    };
    std::size_t lineHead(int y, int next) const;
    DeltaKind kind_;
    Image picture_;
    bool complete_ = true;
    int laidOut_ = 0;  // lines from the top laid out
    std::vector<Line> lines_;
    std::vector<Packet> packets_;
};

// The smallest BYTE_RUN possible: per line a packet count and repeats of 127 pixels.
std::size_t smallestByteRun(Size size);
// A size no BYTE_RUN of `picture` is smaller than; the count stops once it reaches `enough`.
std::size_t byteRunAtLeast(Image picture, std::size_t enough);

// The levels a file holds for a palette: 6 bits in FLI files, 8 bits in FLC files.
Levels fileLevels(const Levels& palette, bool eightBit, Format format);
std::uint16_t colourType(Format format);
// A colour chunk of levels already in the file's precision; empty when none changed.
Bytes colourChunk(const Levels& levels, const Levels* previous, std::uint16_t type);

// Nothing when the chunk would be larger than `limit`.
std::optional<Bytes> byteRunChunk(Image picture, std::size_t limit = noLimit);
Bytes fliCopyChunk(Image picture);
std::size_t fliCopySize(Size size);
Bytes blackChunk();

}  // namespace flic::encoding
