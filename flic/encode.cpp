// The file writer: per frame the colour chunk where the palette changes and the smallest picture
// chunk, the ring frame back to frame 1, and the header; or one frame record at a time.
#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "flic/bytes.h"
#include "flic/encode_chunks.h"
#include "flic/flic.h"

namespace flic {
namespace {

using encoding::blackChunk;
using encoding::byteRunAtLeast;
using encoding::byteRunChunk;
using encoding::Bytes;
using encoding::Change;
using encoding::colourChunk;
using encoding::colourType;
using encoding::DeltaKind;
using encoding::DeltaLayout;
using encoding::fileLevels;
using encoding::fliCopyChunk;
using encoding::fliCopySize;
using encoding::Image;
using encoding::Levels;
using encoding::noLimit;
using encoding::smallestByteRun;

// FLI_COPY only where its rows are a multiple of four pixels wide: some decoders (ffmpeg's)
// read its rows padded to that and refuse the chunk at other widths; BYTE_RUN holds any picture.
bool copiesRows(Size size) {
    return size.width % 4 == 0;
}

bool allBlack(Image picture) {
    const std::size_t n = picture.size.pixels();
    return n == 0 ||
           (picture.pixels[0] == 0 && std::memcmp(picture.pixels, picture.pixels + 1, n - 1) == 0);
}

// Pictures of odd width take no DELTA_FLC: the pixel their pairs leave over needs a word of its
// own that not every decoder places alike.
bool takesWords(Format format, Size size) {
    return format == Format::Flc && size.width % 2 == 0;
}

// The smallest chunk that turns `previous` into `picture` (they differ, by `change`); nothing
// when none is `limit` bytes or smaller. FLC files may hold either delta; the byte-wise one wins
// on scattered single pixels and odd-length runs. On equal sizes DELTA_FLC goes before
// DELTA_FLI, a delta before BYTE_RUN and BYTE_RUN before FLI_COPY; each kind is laid out only as
// far as it could still be chosen, so the kinds after the first cost little when they lose.
std::optional<Bytes> changeChunk(Image previous, Image picture, Format format, const Change& change,
                                 std::size_t limit) {
    if (allBlack(picture)) return blackChunk();
    const int height = picture.size.height;
    std::optional<DeltaLayout> delta;
    std::size_t best = 0;  // the size of the chunk chosen so far (0: none yet)
    const auto beats = [&](std::size_t size, bool onEqual) {
        return best == 0 ? size <= limit : size < best || (onEqual && size == best);
    };
    if (DeltaLayout bytewise(DeltaKind::Fli, previous, picture, change, limit);
        bytewise.complete()) {
        best = bytewise.chunkSize(height);
        delta.emplace(std::move(bytewise));
    }
    if (takesWords(format, picture.size)) {
        DeltaLayout words(DeltaKind::Flc, previous, picture, change, best ? best : limit);
        if (words.complete() && beats(words.chunkSize(height), true)) {
            best = words.chunkSize(height);
            delta.emplace(std::move(words));
        }
    }
    std::optional<Bytes> chosen;
    if (best == 0 || best > smallestByteRun(picture.size)) {
        const std::size_t most = best ? best - 1 : limit;
        if (most == noLimit || byteRunAtLeast(picture, most + 1) <= most) {
            chosen = byteRunChunk(picture, most);
            if (chosen) best = chosen->size();
        }
    }
    if (copiesRows(picture.size) && beats(fliCopySize(picture.size), false))
        return fliCopyChunk(picture);
    if (chosen) return chosen;
    if (delta) return delta->write(height);
    return std::nullopt;
}

// The chunk of frame 1, which paints every pixel; nothing when none is `limit` bytes or smaller.
std::optional<Bytes> firstChunk(Image picture, std::size_t limit) {
    if (allBlack(picture)) return blackChunk();
    auto first = byteRunChunk(picture, limit);
    const std::size_t most = first ? first->size() - 1 : limit;
    if (copiesRows(picture.size) && fliCopySize(picture.size) <= most)
        return fliCopyChunk(picture);  // noise does not run-length well
    return first;
}

// A frame with its palette in the levels the file holds.
struct Shown {
    const Frame* frame;
    Levels levels;
};

Image imageOf(const Frame& frame, Size size) {
    return Image{frame.pixels.data(), size};
}

// A frame record of `chunks`.
Bytes recordOf(const std::vector<Bytes>& chunks) {
    std::size_t size = recordHeaderSize;
    for (const auto& chunk : chunks) size += chunk.size();
    if (size > 0xFFFFFFFF)
        throw std::invalid_argument("flic::encode: a frame would take more than 4 GiB");
    std::vector<std::uint8_t> record(recordHeaderSize);
    record.reserve(size);
    for (const auto& chunk : chunks) record.insert(record.end(), chunk.begin(), chunk.end());
    bytes::put32(record.data(), static_cast<std::uint32_t>(record.size()));
    bytes::put16(record.data() + 4, frameType);
    bytes::put16(record.data() + 6, static_cast<std::uint32_t>(chunks.size()));
    return record;
}

// The colour chunk of a frame after `previous` (null for frame 1); empty when the colours are
// those of the frame before.
Bytes coloursOf(const Shown* previous, const Shown& shown, Format format) {
    if (previous && previous->levels == shown.levels) return {};
    return colourChunk(shown.levels, previous ? &previous->levels : nullptr, colourType(format));
}

// The frame record that follows `previous` (null for frame 1) with `shown`, its picture chunk at
// most `limit` bytes; nothing when the picture takes more.
std::optional<Bytes> frameRecord(const Shown* previous, const Shown& shown, Format format,
                                 Size size, std::size_t limit = noLimit) {
    std::vector<Bytes> chunks;
    if (auto colours = coloursOf(previous, shown, format); !colours.empty())
        chunks.push_back(std::move(colours));
    const Image picture = imageOf(*shown.frame, size);
    if (!previous) {
        auto first = firstChunk(picture, limit);
        if (!first) return std::nullopt;
        chunks.push_back(std::move(*first));
    } else if (const Change change(imageOf(*previous->frame, size), picture); change.any()) {
        auto chunk = changeChunk(imageOf(*previous->frame, size), picture, format, change, limit);
        if (!chunk) return std::nullopt;
        chunks.push_back(std::move(*chunk));
    }
    return recordOf(chunks);
}

void checkSize(const Frame& frame, Size size, const char* function) {
    if (frame.pixels.size() != size.pixels())
        throw std::invalid_argument(std::string(function) + ": a frame is not " +
                                    std::to_string(size.width) + "x" + std::to_string(size.height));
}

}  // namespace

std::vector<std::uint8_t> encode(std::span<const Frame> frames, Format format,
                                 std::uint16_t speed) {
    return encode(frames, format, speed, Size{});
}

std::vector<std::uint8_t> encode(std::span<const Frame> frames, Format format, std::uint16_t speed,
                                 Size size) {
    if (frames.empty() || frames.size() > 0xFFFF)
        throw std::invalid_argument("flic::encode: between 1 and 65535 frames are needed");
    for (const Frame& frame : frames) checkSize(frame, size, "flic::encode");

    std::vector<Shown> shown;
    shown.reserve(frames.size());
    for (const Frame& frame : frames)
        shown.push_back({&frame, fileLevels(frame.palette, frame.eightBit, format)});
    std::vector<std::uint8_t> file(headerSize);
    std::uint32_t secondFrame = 0;
    for (std::size_t i = 0; i <= frames.size(); ++i) {
        // The last record is the ring frame, from the last frame back to the first.
        const Shown* previous = i == 0 ? nullptr : &shown[i - 1];
        const Shown& frame = i == frames.size() ? shown[0] : shown[i];
        const auto record = *frameRecord(previous, frame, format, size);
        file.insert(file.end(), record.begin(), record.end());
        if (file.size() > 0xFFFFFFFF)
            throw std::invalid_argument("flic::encode: the file would take more than 4 GiB");
        if (i == 0) secondFrame = static_cast<std::uint32_t>(file.size());
    }

    const auto header = encodeHeader(format, speed, size, static_cast<std::uint16_t>(frames.size()),
                                     static_cast<std::uint32_t>(file.size()), secondFrame);
    std::copy(header.begin(), header.end(), file.begin());
    return file;
}

std::array<std::uint8_t, headerSize> encodeHeader(Format format, std::uint16_t speed, Size size,
                                                  std::uint16_t frames, std::uint32_t fileSize,
                                                  std::uint32_t secondFrame) {
    std::array<std::uint8_t, headerSize> header{};
    std::uint8_t* h = header.data();
    bytes::put32(h, fileSize);
    bytes::put16(h + 4, format == Format::Fli ? magicFli : magicFlc);
    bytes::put16(h + 6, frames);
    bytes::put16(h + 8, size.width);
    bytes::put16(h + 10, size.height);
    bytes::put16(h + 12, 8);
    if (format == Format::Fli) {
        bytes::put16(h + 16, speed);
    } else {
        bytes::put16(h + 14, 3);      // flags: written and closed properly
        bytes::put32(h + 16, speed);  // the 32-bit speed in milliseconds
        // The aspect ratio of a pixel: 6:5 for 320x200 on a 4:3 screen, square at other sizes.
        const bool vga = size == Size{};
        bytes::put16(h + 38, vga ? 6 : 1);
        bytes::put16(h + 40, vga ? 5 : 1);
        bytes::put32(h + 80, headerSize);
        bytes::put32(h + 84, secondFrame);
    }
    return header;
}

std::vector<std::uint8_t> encodeRecord(const Frame* previous, const Frame& frame, Format format,
                                       Size size) {
    for (const Frame* f : {previous, &frame})
        if (f) checkSize(*f, size, "flic::encodeRecord");
    const Shown shown{&frame, fileLevels(frame.palette, frame.eightBit, format)};
    if (!previous) return *frameRecord(nullptr, shown, format, size);
    const Shown before{previous, fileLevels(previous->palette, previous->eightBit, format)};
    return *frameRecord(&before, shown, format, size);
}

// A whole line in the worst case: the count, skip packets to the first changed pixel, and the
// line copied in packets of 127 units, with room to spare; then a record header, every colour
// and a BLACK chunk.
std::size_t smallestRecordBound(Size size) {
    const std::size_t width = size.width;
    const std::size_t line = 16 + width + 4 * (width / 127 + 1);
    return recordHeaderSize + 2 * encoding::chunkHeaderSize + 4 + 768 + encoding::chunkHeaderSize +
           line;
}

BoundedRecord encodeRecordBounded(Frame& shown, const Frame& target, Format format, Size size,
                                  std::size_t maxBytes) {
    checkSize(target, size, "flic::encodeRecordBounded");
    const bool first = shown.pixels.empty();
    if (!first) checkSize(shown, size, "flic::encodeRecordBounded");
    if (maxBytes < smallestRecordBound(size))
        throw std::invalid_argument("flic::encodeRecordBounded: a bound of " +
                                    std::to_string(maxBytes) + " bytes holds no whole line");
    const Shown after{&target, fileLevels(target.palette, target.eightBit, format)};
    const Shown before{&shown, fileLevels(shown.palette, shown.eightBit, format)};
    std::vector<Bytes> chunks;
    if (auto colours = coloursOf(first ? nullptr : &before, after, format); !colours.empty())
        chunks.push_back(std::move(colours));
    std::size_t room = maxBytes - recordHeaderSize - (chunks.empty() ? 0 : chunks[0].size());

    const Image picture = imageOf(target, size);
    if (first) {
        if (auto whole = firstChunk(picture, room)) {
            chunks.push_back(std::move(*whole));
            shown = target;
            return {recordOf(chunks), true};
        }
        // A frame 1 too large for the bound starts from BLACK, so the lines it leaves are known.
        chunks.push_back(blackChunk());
        room -= chunks.back().size();
        shown.pixels.assign(size.pixels(), 0);
    }
    const Image base = imageOf(shown, size);
    const Change change(base, picture);
    int end = size.height;  // the lines above `end` are the target's after the record
    if (!change.any()) {
        // Colours alone.
    } else if (auto whole =
                   first ? std::nullopt : changeChunk(base, picture, format, change, room)) {
        chunks.push_back(std::move(*whole));
    } else {
        // The changed lines from the top that fit, in the delta that holds the most of them.
        std::optional<DeltaLayout> part;
        for (DeltaKind kind : {DeltaKind::Fli, DeltaKind::Flc}) {
            if (kind == DeltaKind::Flc && !takesWords(format, size)) continue;
            DeltaLayout layout(kind, base, picture, change, room);
            const int lines = layout.linesWithin(room);
            if (!part || lines > end ||
                (lines == end && layout.chunkSize(lines) <= part->chunkSize(end))) {
                end = lines;
                part.emplace(std::move(layout));
            }
        }
        if (end <= change.firstLine)
            throw std::invalid_argument("flic::encodeRecordBounded: a line of " +
                                        std::to_string(size.width) +
                                        " pixels takes more packets than a delta holds");
        chunks.push_back(part->write(end));
    }
    for (int y = std::max(0, change.firstLine); y <= change.lastLine && y < end; ++y) {
        const encoding::Span span = change.lines[y];
        const std::size_t at = std::size_t{size.width} * y;
        std::copy(target.pixels.begin() + at + span.first, target.pixels.begin() + at + span.end,
                  shown.pixels.begin() + at + span.first);
    }
    shown.palette = target.palette;
    shown.eightBit = target.eightBit;
    return {recordOf(chunks), end > change.lastLine};
}

}  // namespace flic
