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

// Runs are short (a packet holds at most 128 pixels, or 128 pairs, and most hold a few). Away
// from the ends of the data and of the picture a line's packets go one of two ways:
//  - steady: a branch on each packet's kind and on its length, and exact stores (two 4-byte
//    stores that overlap cover a run of 4 to 8 bytes). While a line's packets keep to one
//    kind and length (a scrolled picture: runs after runs of a few pixels) the branches are
//    predicted, and the next packet is found without waiting for this one's count.
//  - mixed: no branch on kind or length: whole 16-byte blocks that may reach past the run's
//    end, the kind chosen by a mask, and the bytes past the run put back as the chunk found
//    them. Copies and repeats that alternate in no order a branch could learn would miss it on
//    every other packet; here each packet waits for the count of the one before instead.
// A line goes the way recent lines favoured (see Tally). Near the ends the exact per-packet
// path below is taken.
using Block = std::uint8_t __attribute__((vector_size(16)));

inline Block load(const std::uint8_t* from) {
    Block b;
    std::memcpy(&b, from, sizeof b);
    return b;
}
inline void store(std::uint8_t* to, Block b) {
    std::memcpy(to, &b, sizeof b);
}
inline std::uint64_t load8(const std::uint8_t* from) {
    std::uint64_t v;
    std::memcpy(&v, from, sizeof v);
    return v;
}
inline void store8(std::uint8_t* to, std::uint64_t v) {
    std::memcpy(to, &v, sizeof v);
}

// The room a block-wise run needs beyond where it starts, in the input and in the picture:
// the longest run (256 bytes: 128 pairs) and the two blocks put back after it.
constexpr std::size_t blockSlack = 256 + 32;

// Whether a run of n bytes is 4 to 8 long (below 4 the difference wraps round).
inline bool fourToEight(std::size_t n) {
    return n - 4 <= 4;
}

// What recent lines' packets were like, to choose the way of the next line: how many there
// were, how many copied, and how many runs were not 4 to 8 bytes long. Each line counts as
// much as all the lines before it together, so that a line of few packets does not decide alone.
struct Tally {
    unsigned packets = 0;
    unsigned copies = 0;
    unsigned otherLengths = 0;
    // More than one packet in eight of the rarer kind, or of the rarer length, would miss the
    // steady way's branches too often.
    bool mixed() const {
        return 8 * std::min(copies, packets - copies) > packets ||
               8 * std::min(otherLengths, packets - otherLengths) > packets;
    }
    void add(const Tally& line) {
        packets = packets / 2 + line.packets;
        copies = copies / 2 + line.copies;
        otherLengths = otherLengths / 2 + line.otherLengths;
    }
};

// The picture of a chunk put block-wise. The mixed way puts the bytes past a run back from
// `before`, the picture as the chunk found it. That is the picture itself until a mixed line of
// many packets comes: then reading back the bytes the packet before has just written would
// stall the processor on every packet, and `before` becomes a copy, made as the lines come
// (from `lineStart` on, in stretches, so that copies come in few calls). The copy holds from
// `high` (the end of the furthest run put so far) to `copied`: a run is put block-wise only
// there (the steady way writes nothing past its runs, so the copy stays true). A picture
// smaller than the slack is put the exact way only.
struct Blocks {
    std::uint8_t* pixels;
    std::uint8_t* before;
    std::size_t size;  // of the picture
    std::size_t high = 0;
    std::size_t limit;  // the last start of a mixed-way run
    std::size_t copied = 0;
    bool usable;
    bool mayCopy;          // the chunk is large enough for a copy to pay
    bool copying = false;  // `before` is the copy
    Tally recent;          // the next line goes the mixed way when it says so

    Blocks(const Input& in, const Output& out)
        : pixels(out.pixels),
          before(out.pixels),
          size(out.size),
          limit(out.size >= blockSlack ? out.size - blockSlack : 0),
          usable(out.size >= blockSlack),
          mayCopy(in.left() >= 512) {}

    // Makes `before` hold the line from `lineStart` to `lineEnd` of `packets` packets.
    void cover(std::size_t lineStart, std::size_t lineEnd, unsigned packets) {
        constexpr unsigned manyPackets = 8;
        constexpr std::size_t stretch = 65536;
        if (!copying) {
            if (!mayCopy || packets < manyPackets) return;
            thread_local std::vector<std::uint8_t> copy;
            if (copy.size() < size) copy.resize(size);
            before = copy.data();
            copying = true;
            limit = 0;  // nothing is copied yet
        }
        if (lineStart >= size || lineEnd + blockSlack <= copied || copied >= size) return;
        const std::size_t from = std::max(copied, lineStart);
        const std::size_t to = std::min(size, std::max(lineEnd + blockSlack, from + stretch));
        std::memcpy(before + from, pixels + from, to - from);
        copied = to;
        limit = copied - blockSlack;
    }
};

// Puts n bytes (n <= 256) at `to` in 16-byte blocks: the literal bytes at `from`, or the
// repeating pattern; the blocks after them (as many as `First`) come from `after`. `First`
// blocks are put whatever the length (most runs fit in them: one for pixels, two for pixel
// pairs), more only for the long runs.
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

inline void store4(std::uint8_t* to, std::uint32_t v) {
    std::memcpy(to, &v, sizeof v);
}
inline std::uint32_t load4(const std::uint8_t* from) {
    std::uint32_t v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// Exact writes of n bytes (n <= 256) for the steady way: two stores that overlap in the
// middle cover any length from 4 to 8 (most runs), others take a few more. Nothing past the
// run is touched, so nothing needs putting back and no copy of the picture is read.
// A repeat: `word` is its byte or pixel pair repeated to 8 bytes (n is even for pairs, so the
// stores at n - 4 and n - 8 keep the pair's order).
inline void fillOther(std::uint8_t* to, std::uint64_t word, std::size_t n) {
    if (n > 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) store8(to + i, word);
        store8(to + n - 8, word);
    } else if (n >= 2) {
        std::memcpy(to, &word, 2);
        std::memcpy(to + n - 2, &word, 2);
    } else if (n == 1) {
        *to = static_cast<std::uint8_t>(word);
    }
}
inline void fillExactly(std::uint8_t* to, std::uint64_t word, std::size_t n, Tally& tally) {
    if (fourToEight(n)) [[likely]] {
        store4(to, static_cast<std::uint32_t>(word));
        store4(to + n - 4, static_cast<std::uint32_t>(word));
    } else {
        fillOther(to, word, n);
        ++tally.otherLengths;
    }
}
inline void copyOther(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    if (n > 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16) store(to + i, load(from + i));
        store(to + n - 16, load(from + n - 16));
    } else if (n > 8) {
        const std::uint64_t first = load8(from), last = load8(from + n - 8);
        store8(to, first);
        store8(to + n - 8, last);
    } else if (n >= 2) {
        std::uint16_t first, last;
        std::memcpy(&first, from, 2);
        std::memcpy(&last, from + n - 2, 2);
        std::memcpy(to, &first, 2);
        std::memcpy(to + n - 2, &last, 2);
    } else if (n == 1) {
        *to = *from;
    }
}
inline void copyExactly(std::uint8_t* to, const std::uint8_t* from, std::size_t n, Tally& tally) {
    if (fourToEight(n)) [[likely]] {
        const std::uint32_t first = load4(from), last = load4(from + n - 4);
        store4(to, first);
        store4(to + n - 4, last);
    } else {
        copyOther(to, from, n);
        ++tally.otherLengths;
    }
    ++tally.copies;
}

// How a chunk's packets are laid out: whether they start with a column skip, whether runs are
// of pixel pairs (DELTA_FLC), which sign of the count repeats (BYTE_RUN: positive).
template <bool Skip, bool Pairs, bool RepeatWhenPositive>
struct Layout {
    static constexpr std::size_t header = Skip ? 2 : 1;
    static constexpr std::size_t patternBytes = Pairs ? 2 : 1;
    static std::size_t start(const std::uint8_t* at, std::size_t to) {
        return Skip ? to + at[0] : to;
    }
    // The signed count, as wide as a position (so that no widening lengthens a packet).
    static std::ptrdiff_t count(const std::uint8_t* at) {
        return static_cast<std::int8_t>(at[header - 1]);
    }
    static bool repeats(std::ptrdiff_t n) { return RepeatWhenPositive ? n >= 0 : n < 0; }
    static constexpr std::size_t bytes(std::ptrdiff_t n) {
        const auto count = static_cast<std::size_t>(n < 0 ? -n : n);
        return Pairs ? 2 * count : count;
    }
    // The same where the kind is known, so the sign is too.
    static std::size_t repeatBytes(std::ptrdiff_t n) {
        return bytesOf(RepeatWhenPositive ? n : -n);
    }
    static std::size_t copyBytes(std::ptrdiff_t n) { return bytesOf(RepeatWhenPositive ? -n : n); }
    static std::size_t bytesOf(std::ptrdiff_t count) {
        return static_cast<std::size_t>(Pairs ? 2 * count : count);
    }
    // A repeat's byte or pixel pair, repeated to 8 bytes.
    static std::uint64_t word(const std::uint8_t* run) {
        return Pairs ? 0x0001000100010001ULL * (run[0] | run[1] << 8)
                     : 0x0101010101010101ULL * run[0];
    }
};

// The cursors of a line's block-wise packets, kept in locals: the stores into the picture could
// otherwise alias them, and reloading them would lengthen every packet.
struct Line {
    const std::uint8_t* at;    // the next packet
    const std::uint8_t* last;  // the last packet start with room for its longest run
    std::size_t to;            // where the next run goes (before its skip)
    std::uint8_t* pixels;
    const std::uint8_t* before;
    std::size_t limit;
};

// The steady way (see above) for `packets` packets at most, each checked against the ends of
// the data and of the picture when `Checked`. Returns how many were taken, and tallies their
// kinds and lengths (in the branches less taken, where it costs nothing on most packets).
// Repeats are taken as the likelier kind (the code that falls through): a scrolled picture is
// runs after runs.
template <class L, bool Checked>
unsigned steadyRun(Line& line, unsigned packets, Tally& tally) {
    unsigned left = packets;
    for (; left && (!Checked || line.at <= line.last); --left) {
        const std::size_t start = L::start(line.at, line.to);
        if (Checked && start > line.limit) break;
        const std::ptrdiff_t n = L::count(line.at);
        const std::uint8_t* run = line.at + L::header;
        if (L::repeats(n)) [[likely]] {
            const std::size_t bytes = L::repeatBytes(n);
            fillExactly(line.pixels + start, L::word(run), bytes, tally);
            line.at = run + L::patternBytes;
            line.to = start + bytes;
        } else {
            const std::size_t bytes = L::copyBytes(n);
            copyExactly(line.pixels + start, run, bytes, tally);
            line.at = run + bytes;
            line.to = start + bytes;
        }
    }
    return packets - left;
}

// How many packets are sure to lie inside the data and the picture whatever their skips and
// lengths: each takes at most `longestPacket` bytes of data and moves on `furthestStep` in the
// picture.
template <class L>
unsigned surePackets(const Line& line) {
    if (line.at > line.last || line.to > line.limit) return 0;
    constexpr std::size_t longestPacket = L::header + L::bytes(-128);
    constexpr std::size_t furthestStep = (L::header == 2 ? 255 : 0) + L::bytes(-128);
    return static_cast<unsigned>(
        std::min(static_cast<std::size_t>(line.last - line.at) / longestPacket,
                 (line.limit - line.to) / furthestStep));
}

// The steady way: the sure packets without checks (two branches fewer on every packet), the
// rest checked. All are tallied.
template <class L>
unsigned steadyPackets(Line& line, unsigned packets, Tally& tally) {
    const unsigned sure = std::min(packets, surePackets<L>(line));
    steadyRun<L, false>(line, sure, tally);
    tally.packets = sure + steadyRun<L, true>(line, packets - sure, tally);
    return tally.packets;
}

// The mixed way (see above) for `packets` packets at most, tallied when `Tallied`. Returns how
// many were taken.
template <class L, bool Tallied>
unsigned mixedRun(Line& line, unsigned packets, Tally& tally) {
    unsigned p = 0;
    for (; p < packets && line.at <= line.last; ++p) {
        const std::size_t start = L::start(line.at, line.to);
        if (start > line.limit) break;
        const std::ptrdiff_t n = L::count(line.at);
        const bool repeat = L::repeats(n);
        const std::size_t bytes = L::bytes(n);
        const std::uint8_t* run = line.at + L::header;
        putRun<L::patternBytes>(
            line.pixels + start, run, bytes, repeat,
            L::patternBytes == 2 ? repeatedPair(run[0], run[1]) : repeated(run[0]),
            line.before + start + bytes);
        line.at = run + (repeat ? L::patternBytes : bytes);
        line.to = start + bytes;
        if (Tallied) {
            tally.copies += !repeat;
            tally.otherLengths += !fourToEight(bytes);
        }
    }
    return p;
}

// The mixed way: only the first packets are tallied (as many tell the next line's way well
// enough, and counting lengthens every packet here).
template <class L>
unsigned mixedPackets(Line& line, unsigned packets, Tally& tally) {
    constexpr unsigned tallied = 8;
    const unsigned first = mixedRun<L, true>(line, std::min(packets, tallied), tally);
    tally.packets = first;
    if (first < std::min(packets, tallied)) return first;  // at an end of the data or picture
    return first + mixedRun<L, false>(line, packets - first, tally);
}

// The packets of one line that can be put block-wise, from the first: a packet is taken when
// its header and its longest run lie inside the data and its run, past its skip, inside the
// picture (and the copy) with room to spare. Returns how many were taken; the rest go the exact
// way. `lineEnd` is where the line ends in the picture.
template <class L>
unsigned blockPackets(Input& in, Blocks& blocks, std::size_t& at, std::size_t lineEnd,
                      unsigned packets) {
    if (!blocks.usable || in.left() < blockSlack + L::header || at < blocks.high) return 0;
    const bool mixed = blocks.recent.mixed();
    if (mixed) blocks.cover(at, lineEnd, packets);
    // The steady way reads nothing back, so it may go to the end of the picture.
    Line line{in.at,
              in.end - blockSlack - L::header,
              at,
              blocks.pixels,
              blocks.before,
              mixed ? blocks.limit : blocks.size - blockSlack};
    Tally tally;
    const unsigned taken =
        mixed ? mixedPackets<L>(line, packets, tally) : steadyPackets<L>(line, packets, tally);
    blocks.recent.add(tally);
    blocks.high = std::max(blocks.high, line.to);
    in.at = line.at;
    at = line.to;
    return taken;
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
    Blocks blocks(in, out);
    for (unsigned line = 0; line < out.height; ++line) {
        std::size_t at = line * out.width;
        if (!in.has(1)) return false;
        const unsigned packets = in.u8();
        for (unsigned p =
                 blockPackets<Layout<false, false, true>>(in, blocks, at, at + out.width, packets);
             p < packets; ++p) {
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
    Blocks blocks(in, out);
    for (unsigned line = 0; line < count; ++line, lineStart += out.width) {
        if (!in.has(1)) return false;
        const unsigned packets = in.u8();
        std::size_t at = lineStart;
        for (unsigned p = blockPackets<Layout<true, false, false>>(in, blocks, at,
                                                                   lineStart + out.width, packets);
             p < packets; ++p) {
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
    Blocks blocks(in, out);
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
        for (int p = static_cast<int>(blockPackets<Layout<true, true, false>>(
                 in, blocks, at, lineStart + out.width, static_cast<unsigned>(packets)));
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
