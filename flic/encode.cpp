// The file writer: per frame the colour chunk where the palette changes and the smallest picture
// chunk, the ring frame back to frame 1, and the header; or one frame record at a time.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "flic/bytes.h"
#include "flic/encode_chunks.h"
#include "flic/flic.h"

namespace flic {
namespace {

using encoding::byteRunChunk;
using encoding::Bytes;
using encoding::chunkHeaderSize;
using encoding::colourChunk;
using encoding::colourType;
using encoding::deltaFlcChunk;
using encoding::deltaFliChunk;
using encoding::fileLevels;
using encoding::fliCopyChunk;
using encoding::Image;
using encoding::Levels;
using encoding::smallestByteRun;

void keepSmaller(std::vector<std::uint8_t>& best, std::vector<std::uint8_t> candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
}

// FLI_COPY only where its rows are a multiple of four pixels wide: some decoders (ffmpeg's)
// read its rows padded to that and refuse the chunk at other widths; BYTE_RUN holds any picture.
bool copiesRows(Size size) {
    return size.width % 4 == 0;
}

bool allBlack(Image picture) {
    return std::all_of(picture.pixels, picture.pixels + picture.size.pixels(),
                       [](std::uint8_t p) { return p == 0; });
}

// The smallest chunk that turns `previous` into `picture` (they differ). FLC files may hold
// either delta; the byte-wise one wins on scattered single pixels and odd-length runs. Pictures
// of odd width take no DELTA_FLC: the pixel their pairs leave over needs a word of its own that
// not every decoder places alike.
Bytes changeChunk(Image previous, Image picture, Format format) {
    if (allBlack(picture)) return encodeBlack();
    Bytes best;
    bool have = false;
    if (auto bytewise = deltaFliChunk(previous, picture)) {
        best = std::move(*bytewise);
        have = true;
    }
    if (format == Format::Flc && picture.size.width % 2 == 0) {
        auto words = deltaFlcChunk(previous, picture);
        if (!have || words.size() <= best.size()) best = std::move(words);
        have = true;
    }
    if (!have || best.size() > smallestByteRun(picture.size)) {
        if (!have)
            best = byteRunChunk(picture);
        else
            keepSmaller(best, byteRunChunk(picture));
    }
    if (copiesRows(picture.size) && best.size() > chunkHeaderSize + picture.size.pixels())
        keepSmaller(best, fliCopyChunk(picture));
    return best;
}

// The chunk of frame 1, which paints every pixel.
Bytes firstChunk(Image picture) {
    if (allBlack(picture)) return encodeBlack();
    auto first = byteRunChunk(picture);
    if (copiesRows(picture.size))
        keepSmaller(first, fliCopyChunk(picture));  // noise does not run-length well
    return first;
}

// A frame with its palette in the levels the file holds.
struct Shown {
    const Frame* frame;
    Levels levels;
};

// The frame record that follows `previous` (null for frame 1) with `shown`.
Bytes frameRecord(const Shown* previous, const Shown& shown, Format format, Size size) {
    const auto imageOf = [&](const Frame& frame) { return Image{frame.pixels.data(), size}; };
    std::vector<std::vector<std::uint8_t>> chunks;
    if (!previous || previous->levels != shown.levels)
        chunks.push_back(
            colourChunk(shown.levels, previous ? &previous->levels : nullptr, colourType(format)));
    const Frame& frame = *shown.frame;
    if (!previous) {
        chunks.push_back(firstChunk(imageOf(frame)));
    } else if (previous->frame->pixels != frame.pixels) {
        chunks.push_back(changeChunk(imageOf(*previous->frame), imageOf(frame), format));
    }
    std::vector<std::uint8_t> record(recordHeaderSize);
    for (const auto& chunk : chunks) record.insert(record.end(), chunk.begin(), chunk.end());
    if (record.size() > 0xFFFFFFFF)
        throw std::invalid_argument("flic::encode: a frame would take more than 4 GiB");
    bytes::put32(record.data(), static_cast<std::uint32_t>(record.size()));
    bytes::put16(record.data() + 4, frameType);
    bytes::put16(record.data() + 6, static_cast<std::uint32_t>(chunks.size()));
    return record;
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
    for (const Frame& frame : frames)
        if (frame.pixels.size() != size.pixels())
            throw std::invalid_argument("flic::encode: a frame is not " +
                                        std::to_string(size.width) + "x" +
                                        std::to_string(size.height));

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
        const auto record = frameRecord(previous, frame, format, size);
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
        if (f && f->pixels.size() != size.pixels())
            throw std::invalid_argument("flic::encodeRecord: a frame is not " +
                                        std::to_string(size.width) + "x" +
                                        std::to_string(size.height));
    const Shown shown{&frame, fileLevels(frame.palette, frame.eightBit, format)};
    if (!previous) return frameRecord(nullptr, shown, format, size);
    const Shown before{previous, fileLevels(previous->palette, previous->eightBit, format)};
    return frameRecord(&before, shown, format, size);
}

}  // namespace flic
