// The frame decoder: the chunk walk and one decoder per chunk type. Every read is checked
// against the end of the frame's data and every write against the end of the picture; a chunk
// that runs out of data, or writes that would leave the picture, are clipped and end the frame.
#include <algorithm>
#include <cstring>
#include <vector>

#include "flic/bytes.h"
#include "flic/flic.h"

namespace flic {

void PaletteSink::writeLevel(std::uint8_t level) {
    levels[index_ * 3 + component_] = level & 63;
    if (++component_ == 3) {
        component_ = 0;
        ++index_;
    }
}

void ColourSink::writeLevels(std::span<const std::uint8_t> levels) {
    for (const std::uint8_t level : levels) writeLevel(level);
}

namespace {

// Levels for a table, 16 at a time (a whole table is 768 of them): 6-bit ones as they are,
// COLOR_256's 8-bit ones narrowed.
template <int Shift>
void putLevels(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    using Levels = std::uint8_t __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        Levels low, high;
        std::memcpy(&low, from + i, 16);
        std::memcpy(&high, from + i + 16, 16);
        low = Shift ? low >> Shift : low & 63;
        high = Shift ? high >> Shift : high & 63;
        std::memcpy(to + i, &low, 16);
        std::memcpy(to + i + 16, &high, 16);
    }
    for (; i + 16 <= n; i += 16) {
        Levels block;
        std::memcpy(&block, from + i, 16);
        block = Shift ? block >> Shift : block & 63;
        std::memcpy(to + i, &block, 16);
    }
    for (; i < n; ++i) to[i] = static_cast<std::uint8_t>(Shift ? from[i] >> Shift : from[i] & 63);
}

}  // namespace

namespace {

// Levels into a colour table from `index` and `component` on, in stretches up to its end,
// where the index wraps to 0.
template <int Shift>
void putInTable(std::array<std::uint8_t, 768>& table, std::uint8_t& index, int& component,
                std::span<const std::uint8_t> given) {
    std::size_t at = index * 3u + static_cast<std::size_t>(component);
    for (std::size_t done = 0; done < given.size();) {
        const std::size_t n = std::min(given.size() - done, table.size() - at);
        putLevels<Shift>(table.data() + at, given.data() + done, n);
        done += n;
        at = (at + n) % table.size();
    }
    index = static_cast<std::uint8_t>(at / 3);
    component = static_cast<int>(at % 3);
}

}  // namespace

void PaletteSink::writeLevels(std::span<const std::uint8_t> given) {
    putInTable<0>(levels, index_, component_, given);
}

void PaletteSink::writeWideLevels(std::span<const std::uint8_t> given) {
    putInTable<2>(levels, index_, component_, given);
}

void ColourSink::writeWideLevels(std::span<const std::uint8_t> levels) {
    std::array<std::uint8_t, 768> narrow;
    for (std::size_t done = 0; done < levels.size(); done += narrow.size()) {
        const std::size_t n = std::min(narrow.size(), levels.size() - done);
        putLevels<2>(narrow.data(), levels.data() + done, n);
        writeLevels(std::span<const std::uint8_t>(narrow.data(), n));
    }
}

namespace {

constexpr std::size_t chunkHeaderSize = 6;

// A read cursor over the rest of the frame's data.
struct Input {
    const std::uint8_t* at;
    const std::uint8_t* end;
    std::size_t left() const { return static_cast<std::size_t>(end - at); }
    bool has(std::size_t n) const { return left() >= n; }
    std::uint8_t u8() { return *at++; }
    std::uint16_t u16() {
        const std::uint16_t v = bytes::get16(at);
        at += 2;
        return v;
    }
};

// Bounded writes into the picture; false when the write was cut short at its end.
struct Output {
    std::uint8_t* pixels;
    std::size_t size;   // width x height
    std::size_t width;  // the row pitch
    unsigned height;
    bool fill(std::size_t at, std::size_t n, std::uint8_t value) const {
        if (n == 0) return true;
        if (at >= size) return false;
        const std::size_t room = std::min(n, size - at);
        std::memset(pixels + at, value, room);
        return room == n;
    }
    bool copy(std::size_t at, const std::uint8_t* from, std::size_t n) const {
        if (n == 0) return true;
        if (at >= size) return false;
        const std::size_t room = std::min(n, size - at);
        std::memcpy(pixels + at, from, room);
        return room == n;
    }
    bool fillPairs(std::size_t at, std::size_t pairs, std::uint8_t left, std::uint8_t right) const {
        if (pairs == 0) return true;
        if (at >= size) return false;
        const std::size_t n = std::min(pairs * 2, size - at);
        for (std::size_t i = 0; i < n; ++i) pixels[at + i] = (i & 1) ? right : left;
        return n == pairs * 2;
    }
};

// Runs are short (a packet holds at most 127 pixels, or 127 pairs, and most hold a few) and
// copies and repeats come in no order a branch could learn. Away from the ends of the data and
// of the picture a run is therefore put in whole 16-byte blocks without a branch on its kind or
// its length, and the block just past the run is put back as the chunk found it. Near the ends
// the exact per-packet path below is taken.
using Block = std::uint8_t __attribute__((vector_size(16)));

inline Block load(const std::uint8_t* from) {
    Block b;
    std::memcpy(&b, from, sizeof b);
    return b;
}
inline void store(std::uint8_t* to, Block b) {
    std::memcpy(to, &b, sizeof b);
}

// The room a block-wise run needs beyond where it starts, in the input and in the picture:
// the longest run (254 bytes) rounded up to blocks, and the two blocks put back after it.
constexpr std::size_t blockSlack = 256 + 32;

// The picture of a chunk put block-wise. Bytes past a run are put back from `before`, the
// picture as the chunk found it: for a large chunk a copy, since reading back the bytes the
// packet before has just written stalls the processor on every packet. The copy holds only
// from `high` on (the end of the furthest run put so far): a run is put block-wise only there.
// A picture smaller than the slack is put the exact way only.
struct Blocks {
    std::uint8_t* pixels;
    const std::uint8_t* before;
    std::size_t high;
    std::size_t limit;  // the last start of a block-wise run
    bool usable;
};

// Puts n bytes (n <= 254) at `to`: the literal bytes at `from`, or the repeating pattern; the
// blocks after them (as many as `First`) come from `after`. `First` blocks are put whatever the
// length (most runs fit in them: one for pixels, two for pixel pairs), more only for the long runs.
template <std::size_t First>
inline void putRun(std::uint8_t* to, const std::uint8_t* from, std::size_t n, bool repeat,
                   Block pattern, const std::uint8_t* after) {
    const Block kept = load(after);
    const Block keptToo = First > 1 ? load(after + 16) : Block{};
    const Block literal =
        Block{} + static_cast<std::uint8_t>(static_cast<std::uint8_t>(repeat) - 1);
    for (std::size_t i = 0; i < First * 16; i += 16)
        store(to + i, (load(from + i) & literal) | (pattern & ~literal));
    for (std::size_t i = First * 16; i < n; i += 16)
        store(to + i, (load(from + i) & literal) | (pattern & ~literal));
    store(to + n, kept);
    if (First > 1) store(to + n + 16, keptToo);
}

inline Block repeated(std::uint8_t value) {
    return Block{} + value;
}
inline Block repeatedPair(std::uint8_t left, std::uint8_t right) {
    using Words = std::uint16_t __attribute__((vector_size(16)));
    return reinterpret_cast<Block>(Words{} + static_cast<std::uint16_t>(left | right << 8));
}

// The packets of one line that can be put block-wise, from the first: a packet is taken when
// its header and its longest run lie inside the data and its run, past its skip, inside the
// picture with room to spare. Returns how many were taken; the rest go the exact way.
// `Skip` says whether packets start with a column skip, `Pairs` whether runs are of pixel pairs
// (DELTA_FLC), `RepeatWhenPositive` which sign of the count repeats (BYTE_RUN: positive).
template <bool Skip, bool Pairs, bool RepeatWhenPositive>
unsigned blockPackets(Input& in, Blocks& blocks, std::size_t& atRef, unsigned packets) {
    constexpr std::size_t header = Skip ? 2 : 1;
    if (!blocks.usable || in.left() < blockSlack + header) return 0;
    const std::uint8_t* at = in.at;
    const std::uint8_t* const last = in.end - blockSlack - header;
    std::size_t to = atRef;
    // Kept in locals: the stores into the picture could otherwise alias them, and reloading
    // them would lengthen every packet.
    std::uint8_t* const pixels = blocks.pixels;
    const std::uint8_t* const before = blocks.before;
    const std::size_t limit = blocks.limit;
    std::size_t high = blocks.high;
    unsigned p = 0;
    for (; p < packets && at <= last; ++p) {
        const std::size_t start = Skip ? to + at[0] : to;
        if (start > limit || start < high) break;
        const int n = static_cast<std::int8_t>(at[header - 1]);
        const bool repeat = RepeatWhenPositive ? n >= 0 : n < 0;
        const std::size_t count = static_cast<std::size_t>(n < 0 ? -n : n);
        const std::size_t bytes = Pairs ? 2 * count : count;
        const std::uint8_t* run = at + header;
        putRun<Pairs ? 2 : 1>(pixels + start, run, bytes, repeat,
                              Pairs ? repeatedPair(run[0], run[1]) : repeated(run[0]),
                              before + start + bytes);
        at = run + (repeat ? (Pairs ? 2 : 1) : bytes);
        to = start + bytes;
        high = to;
    }
    blocks.high = high;
    in.at = at;
    atRef = to;
    return p;
}

// A chunk reads back from a copy of the part of the picture it covers (bytes `from` to `to`),
// unless it is too small for the copy to pay.
Blocks blocksFor(const Input& in, const Output& out, std::size_t from = 0,
                 std::size_t to = SIZE_MAX) {
    constexpr std::size_t fewPackets = 512;
    const bool usable = out.size >= blockSlack;
    const std::size_t limit = usable ? out.size - blockSlack : 0;
    to = std::min(to, out.size);
    if (in.left() < fewPackets || from >= to || to - from < blockSlack)
        return {out.pixels, out.pixels, 0, limit, usable};
    thread_local std::vector<std::uint8_t> copy;
    if (copy.size() < out.size) copy.resize(out.size);
    std::memcpy(copy.data() + from, out.pixels + from, to - from);
    return {out.pixels, copy.data(), 0, to - blockSlack, usable};
}

// Copies up to n bytes of the input: a copy cut short by the data or by the picture fails.
bool copyFrom(Input& in, const Output& out, std::size_t at, std::size_t n) {
    const std::size_t have = std::min(n, in.left());
    const bool written = out.copy(at, in.at, have);
    in.at += have;
    return written && have == n;
}

// COLOR_256 (shift 2) and COLOR_64 (shift 0).
bool decodeColours(Input in, ColourSink& sink, int shift) {
    if (!in.has(2)) return false;
    const unsigned packets = in.u16();
    std::uint8_t index = 0;
    for (unsigned p = 0; p < packets; ++p) {
        if (!in.has(2)) return false;
        index = static_cast<std::uint8_t>(index + in.u8());
        unsigned count = in.u8();
        if (count == 0) count = 256;
        sink.setIndex(index);
        // The levels the data holds, handed over together; a packet cut short by the end of
        // the data delivers what is there. 6-bit levels go as they stand.
        const std::size_t n = std::min<std::size_t>(count * 3, in.left());
        const std::span<const std::uint8_t> levels(in.at, n);
        if (shift == 0)
            sink.writeLevels(levels);
        else
            sink.writeWideLevels(levels);
        in.at += n;
        if (n < count * 3) return false;
        index = static_cast<std::uint8_t>(index + count);
    }
    return true;
}

// BYTE_RUN at other widths: a line ends where its runs have covered its width, whatever the
// packet count says (the byte cannot count the packets of a line wider than 255 x 128, and the
// published format has decoders go by the width). A run may go on into the next line.
bool decodeWideByteRun(Input in, const Output& out) {
    for (std::size_t lineStart = 0; lineStart < out.size; lineStart += out.width) {
        if (!in.has(1)) return false;
        ++in.at;  // the packet count
        for (std::size_t x = 0; x < out.width;) {
            if (!in.has(1)) return false;
            const int n = static_cast<std::int8_t>(in.u8());
            const std::size_t count = static_cast<std::size_t>(n < 0 ? -n : n);
            if (n >= 0) {
                if (!in.has(1) || !out.fill(lineStart + x, count, in.u8())) return false;
            } else if (!copyFrom(in, out, lineStart + x, count)) {
                return false;
            }
            x += count;
        }
    }
    return true;
}

// BYTE_RUN: the lines, each by its packet count; n >= 0 repeats a byte, n < 0 copies -n bytes.
// That is how 320-pixel lines have always been read; other widths go by the width.
bool decodeByteRun(Input in, const Output& out) {
    if (out.width != 320) return decodeWideByteRun(in, out);
    Blocks blocks = blocksFor(in, out);
    for (unsigned line = 0; line < out.height; ++line) {
        std::size_t at = line * out.width;
        if (!in.has(1)) return false;
        const unsigned packets = in.u8();
        for (unsigned p = blockPackets<false, false, true>(in, blocks, at, packets); p < packets;
             ++p) {
            if (!in.has(1)) return false;
            const int n = static_cast<std::int8_t>(in.u8());
            if (n >= 0) {
                if (!in.has(1) || !out.fill(at, n, in.u8())) return false;
                at += n;
            } else {
                if (!copyFrom(in, out, at, -n)) return false;
                at += -n;
            }
        }
        blocks.high = std::max(blocks.high, at);
    }
    return true;
}

// DELTA_FLI: first line, line count, then per line packets of a column skip and n: n >= 0
// copies n bytes, n < 0 repeats a byte -n times.
bool decodeDeltaFli(Input in, const Output& out) {
    if (!in.has(4)) return false;
    std::size_t lineStart = in.u16() * out.width;
    const unsigned count = in.u16();
    Blocks blocks = blocksFor(in, out, lineStart, lineStart + count * out.width + blockSlack);
    for (unsigned line = 0; line < count; ++line, lineStart += out.width) {
        if (!in.has(1)) return false;
        const unsigned packets = in.u8();
        std::size_t at = lineStart;
        for (unsigned p = blockPackets<true, false, false>(in, blocks, at, packets); p < packets;
             ++p) {
            if (!in.has(2)) return false;
            at += in.u8();
            const int n = static_cast<std::int8_t>(in.u8());
            if (n >= 0) {
                if (!copyFrom(in, out, at, n)) return false;
                at += n;
            } else {
                if (!in.has(1) || !out.fill(at, -n, in.u8())) return false;
                at += -n;
            }
        }
        blocks.high = std::max(blocks.high, at);
    }
    return true;
}

// DELTA_FLC: a line count, then per line words by their top two bits: 11 skips -v lines, 10
// puts its low byte at the last pixel of the line (the pixel a line of odd width leaves over
// from its pairs), and the first other word is the packet count. Packets: a column skip and n:
// n >= 0 copies n words, n < 0 repeats one word -n times.
bool decodeDeltaFlc(Input in, const Output& out) {
    if (!in.has(2)) return false;
    Blocks blocks = blocksFor(in, out);
    const unsigned count = in.u16();
    std::size_t lineStart = 0;
    for (unsigned line = 0; line < count; ++line, lineStart += out.width) {
        int packets = 0;
        for (;;) {
            if (!in.has(2)) return false;
            const std::uint16_t word = in.u16();
            if (word < 0x8000) {
                packets = word;
                break;
            }
            if (word >= 0xC000) {
                lineStart += static_cast<std::size_t>(0x10000 - word) * out.width;
            } else {
                const std::size_t last = lineStart + out.width - 1;
                if (!out.fill(last, 1, static_cast<std::uint8_t>(word))) return false;
                blocks.high = std::max(blocks.high, last + 1);
            }
        }
        std::size_t at = lineStart;
        for (int p = static_cast<int>(
                 blockPackets<true, true, false>(in, blocks, at, static_cast<unsigned>(packets)));
             p < packets; ++p) {
            if (!in.has(2)) return false;
            at += in.u8();
            const int n = static_cast<std::int8_t>(in.u8());
            if (n >= 0) {
                if (!copyFrom(in, out, at, 2 * static_cast<std::size_t>(n))) return false;
                at += 2 * static_cast<std::size_t>(n);
            } else {
                if (!in.has(2)) return false;
                const std::uint8_t left = in.u8();
                const std::uint8_t right = in.u8();
                if (!out.fillPairs(at, -n, left, right)) return false;
                at += 2 * static_cast<std::size_t>(-n);
            }
        }
        blocks.high = std::max(blocks.high, at);
    }
    return true;
}

bool decodeFliCopy(Input in, const Output& out) {
    return copyFrom(in, out, 0, out.size);
}

// Steps through the chunks of a frame: `handle(type, input)` for each, until it returns false,
// the chunk count is reached or the data ends. A chunk header whose size is below the header's
// own length ends the frame (stepping by it would never move on). In a record the frame buffer
// holds, a chunk's size is read to 16 bits, as the player always has; only the larger records of
// large pictures need all 32.
template <typename Handle>
void walkChunks(std::span<const std::uint8_t> data, std::uint16_t chunks, Handle handle) {
    const std::uint32_t sizeMask = data.size() <= frameBufferSize ? 0xFFFF : 0xFFFFFFFF;
    std::size_t at = 0;
    for (unsigned i = 0; i < chunks; ++i) {
        if (data.size() - at < chunkHeaderSize) return;
        const std::uint8_t* chunk = data.data() + at;
        const std::size_t step = bytes::get32(chunk) & sizeMask;
        if (step < chunkHeaderSize) return;
        const std::uint16_t type = bytes::get16(chunk + 4);
        if (!handle(type, Input{chunk + chunkHeaderSize, data.data() + data.size()})) return;
        if (step > data.size() - at) return;
        at += step;
    }
}

}  // namespace

DecodeResult decodeFrame(std::span<const std::uint8_t> data, std::uint16_t chunks, Picture target,
                         ColourSink* colours) {
    return decodeFrame(data, chunks, target, Size{}, colours);
}

DecodeResult decodeFrame(std::span<const std::uint8_t> data, std::uint16_t chunks,
                         std::span<std::uint8_t> target, Size size, ColourSink* colours) {
    if (target.size() < size.pixels())
        throw std::invalid_argument("flic::decodeFrame: the picture is smaller than its size");
    DecodeResult result = DecodeResult::Ok;
    const Output out{target.data(), size.pixels(), size.width, size.height};
    walkChunks(data, chunks, [&](std::uint16_t type, Input in) {
        switch (type) {
            case color256:
                return colours ? decodeColours(in, *colours, 2) : true;
            case color64:
                return colours ? decodeColours(in, *colours, 0) : true;
            case deltaFlc:
                return decodeDeltaFlc(in, out);
            case deltaFli:
                return decodeDeltaFli(in, out);
            case black:
                return out.fill(0, out.size, 0);
            case byteRun:
                return decodeByteRun(in, out);
            case fliCopy:
                return decodeFliCopy(in, out);
            case pstamp:
                return true;
            default:
                result = DecodeResult::UnknownChunk;
                return false;
        }
    });
    return result;
}

bool hasColourChunk(std::span<const std::uint8_t> data, std::uint16_t chunks) {
    bool found = false;
    walkChunks(data, chunks, [&](std::uint16_t type, Input) {
        found = type == color256 || type == color64;
        return !found;
    });
    return found;
}

std::vector<std::uint16_t> chunkTypes(std::span<const std::uint8_t> data, std::uint16_t chunks) {
    std::vector<std::uint16_t> types;
    walkChunks(data, chunks, [&](std::uint16_t type, Input) {
        types.push_back(type);
        return true;
    });
    return types;
}

namespace {

// Colour packets into a FilePalette: 8-bit levels as they come, 6-bit ones widened.
class FileLevelSink : public ColourSink {
public:
    FileLevelSink(std::array<std::uint8_t, 768>& levels, bool eightBit)
        : levels_(levels), eightBit_(eightBit) {}
    void setIndex(std::uint8_t index) override { at_ = index * 3u; }
    void writeLevel(std::uint8_t level) override {
        const std::uint8_t six = level & 63;
        levels_[at_] = eightBit_ ? level : static_cast<std::uint8_t>(six << 2 | six >> 4);
        at_ = (at_ + 1) % levels_.size();
    }

private:
    std::array<std::uint8_t, 768>& levels_;
    bool eightBit_;
    std::size_t at_ = 0;
};

}  // namespace

void FilePalette::apply(std::span<const std::uint8_t> data, std::uint16_t chunks) {
    walkChunks(data, chunks, [&](std::uint16_t type, Input in) {
        if (type == color256 || type == color64) {
            FileLevelSink sink(levels, type == color256);
            decodeColours(in, sink, 0);
        }
        return *chunkName(type) != '\0';  // the decoder stops at a type it does not know
    });
}

const char* chunkName(std::uint16_t type) {
    switch (type) {
        case color256:
            return "COLOR_256";
        case deltaFlc:
            return "DELTA_FLC";
        case color64:
            return "COLOR_64";
        case deltaFli:
            return "DELTA_FLI";
        case black:
            return "BLACK";
        case byteRun:
            return "BYTE_RUN";
        case fliCopy:
            return "FLI_COPY";
        case pstamp:
            return "PSTAMP";
        default:
            return "";
    }
}

}  // namespace flic
