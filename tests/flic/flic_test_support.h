// Helpers of the codec tests: byte builders for hand-made chunks and records, pictures with
// guard bytes around them, frame sequences for the encoder and a decoder of whole passes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "flic/flic.h"

namespace flictest {

using Bytes = std::vector<std::uint8_t>;

// Little-endian bytes in the order they are appended.
class Build {
public:
    Build& u8(unsigned v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Build& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Build& u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
    Build& add(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    Build& repeat(std::size_t n, unsigned v) {
        bytes.insert(bytes.end(), n, static_cast<std::uint8_t>(v));
        return *this;
    }
    operator Bytes() const { return bytes; }
    Bytes bytes;
};

// A chunk with its 6-byte header; `size` overrides the size field.
inline Bytes chunk(std::uint16_t type, const Bytes& data, std::int64_t size = -1) {
    return Build()
        .u32(size < 0 ? static_cast<std::uint32_t>(6 + data.size())
                      : static_cast<std::uint32_t>(size))
        .u16(type)
        .add(data);
}

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A record: the 16-byte header (size counted from the data unless given) and the data.
inline Bytes record(const Bytes& data, std::uint16_t chunks, std::uint16_t type = flic::frameType,
                    std::int64_t size = -1) {
    return Build()
        .u32(size < 0 ? static_cast<std::uint32_t>(16 + data.size())
                      : static_cast<std::uint32_t>(size))
        .u16(type)
        .u16(chunks)
        .repeat(8, 0)
        .add(data);
}

// A file header followed by records; the size field is the length unless given.
inline Bytes file(std::uint16_t frames, const Bytes& records, std::uint16_t magic = flic::magicFli,
                  std::int64_t size = -1) {
    Build header;
    header
        .u32(size < 0 ? static_cast<std::uint32_t>(128 + records.size())
                      : static_cast<std::uint32_t>(size))
        .u16(magic)
        .u16(frames)
        .u16(320)
        .u16(200)
        .u16(8)
        .u16(0)
        .u16(5)
        .repeat(128 - 18, 0);
    return header.add(records);
}

// A 64000-byte picture inside guard bytes that must never change.
class Canvas {
public:
    static constexpr std::size_t guard = 4096;
    explicit Canvas(std::uint8_t fill = 0xEE) : memory_(guard * 2 + flic::pictureSize, 0xA5) {
        std::fill(pixels(), pixels() + flic::pictureSize, fill);
    }
    std::uint8_t* pixels() { return memory_.data() + guard; }
    const std::uint8_t* pixels() const { return memory_.data() + guard; }
    flic::Picture picture() { return flic::Picture(pixels(), flic::pictureSize); }
    std::uint8_t at(int x, int y) const { return pixels()[y * 320 + x]; }
    std::uint8_t at(std::size_t offset) const { return pixels()[offset]; }
    Bytes bytes() const { return Bytes(pixels(), pixels() + flic::pictureSize); }
    bool guardsIntact() const {
        for (std::size_t i = 0; i < guard; ++i)
            if (memory_[i] != 0xA5 || memory_[guard + flic::pictureSize + i] != 0xA5) return false;
        return true;
    }

private:
    std::vector<std::uint8_t> memory_;
};

inline flic::DecodeResult decode(const Bytes& data, std::uint16_t chunks, Canvas& canvas,
                                 flic::ColourSink* colours = nullptr) {
    return flic::decodeFrame(data, chunks, canvas.picture(), colours);
}

// ---------------------------------------------------------------------------------------------
// Frame sequences

inline flic::Frame solidFrame(std::uint8_t index) {
    flic::Frame frame;
    frame.pixels.assign(flic::pictureSize, index);
    for (int i = 0; i < 768; ++i)
        frame.palette[i] = static_cast<std::uint8_t>((i * 7 + i / 3) & 63);
    return frame;
}

inline void fillRect(flic::Frame& frame, int x0, int y0, int w, int h, std::uint8_t index) {
    for (int y = std::max(0, y0); y < std::min(200, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(320, x0 + w); ++x)
            frame.pixels[y * 320 + x] = index;
}

// Random rectangles, noise patches and palette changes on most frames.
inline std::vector<flic::Frame> busySequence(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<flic::Frame> frames;
    flic::Frame frame = solidFrame(3);
    for (int n = 0; n < count; ++n) {
        for (int r = 0; r < 12; ++r)
            fillRect(frame, random() % 340 - 10, random() % 220 - 10, random() % 120 + 1,
                     random() % 80 + 1, static_cast<std::uint8_t>(random()));
        const int x0 = random() % 300, y0 = random() % 180;
        for (int y = y0; y < y0 + 20; ++y)
            for (int x = x0; x < x0 + 20; ++x)
                frame.pixels[y * 320 + x] = static_cast<std::uint8_t>(random());
        if (n % 3 != 2) {
            for (int k = 0; k < 10; ++k) frame.palette[random() % 768] = random() & 63;
        }
        frames.push_back(frame);
    }
    return frames;
}

// A fixed striped background with a small sprite moving across it; a few frames repeat the one
// before, and a band of colours cycles now and then.
inline std::vector<flic::Frame> quietSequence(int count) {
    flic::Frame background = solidFrame(0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            background.pixels[y * 320 + x] = static_cast<std::uint8_t>((x / 8 + y / 5) % 16);
    std::vector<flic::Frame> frames;
    for (int n = 0; n < count; ++n) {
        flic::Frame frame = background;
        const int step = n % 5 == 4 ? n - 1 : n;  // every fifth frame equals the one before
        fillRect(frame, 7 + step * 9, 50 + step * 3, 17, 13, 200);
        fillRect(frame, 9 + step * 9, 52 + step * 3, 5, 5, 201);
        frame.palette = frames.empty() ? background.palette : frames.back().palette;
        if (n % 4 == 3)
            std::rotate(frame.palette.begin() + 30, frame.palette.begin() + 33,
                        frame.palette.begin() + 60);
        frames.push_back(frame);
    }
    return frames;
}

// ---------------------------------------------------------------------------------------------
// Decoding whole passes

struct Shown {
    Bytes pixels;
    std::array<std::uint8_t, 768> palette;
    std::size_t recordSize;
    std::vector<std::uint16_t> types;
};

struct PassResult {
    flic::PassEnd end;
    std::vector<Shown> frames;
};

inline PassResult decodePass(flic::ByteSource& source) {
    PassResult result{flic::PassEnd::NoFrame, {}};
    const auto header = flic::readHeader(source);
    if (!header) return result;
    Bytes buffer(flic::frameBufferSize + 1);
    Canvas canvas(0);
    auto picture = canvas.picture();
    flic::PaletteSink colours;
    result.end =
        flic::walkPass(source, *header, buffer, &picture, &colours, [&](const flic::PassFrame& f) {
            result.frames.push_back({canvas.bytes(), colours.levels, f.record->size,
                                     flic::chunkTypes(f.data, f.record->chunks)});
        });
    return result;
}

inline PassResult decodePass(const Bytes& bytes) {
    flic::MemorySource source(bytes);
    return decodePass(source);
}

}  // namespace flictest
