// The chunk encoders. Each line of a delta or run-length chunk is laid out by a shortest-path
// search over its positions, so runs are skipped, repeated or copied wherever that is smallest and
// packets are split at their length limits.
#include "flic/encode_chunks.h"

#include <algorithm>
#include <climits>

#include "flic/bytes.h"

namespace flic {
namespace encoding {

// The smallest BYTE_RUN possible: per line a packet count and repeats of 127 pixels.
std::size_t smallestByteRun(Size size) {
    return chunkHeaderSize + std::size_t{size.height} * (1 + 2 * ((size.width + 126) / 127));
}

namespace {

// A chunk under construction: the header is filled in by finish().
std::vector<std::uint8_t> startChunk(std::size_t reserve = 0) {
    std::vector<std::uint8_t> chunk(chunkHeaderSize);
    chunk.reserve(chunkHeaderSize + reserve);
    return chunk;
}

std::vector<std::uint8_t> finish(std::vector<std::uint8_t> chunk, std::uint16_t type) {
    if (chunk.size() % 2) chunk.push_back(0);  // chunks are kept at even length
    bytes::put32(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
    bytes::put16(chunk.data() + 4, type);
    return chunk;
}

// Bytes first, then packets: a path through a line's positions.
struct Cost {
    int bytes = INT_MAX / 2;
    int packets = 0;
    bool reachable() const { return bytes < INT_MAX / 2; }
    Cost plus(int b, int p) const { return {bytes + b, packets + p}; }
    bool operator<(const Cost& other) const {
        return bytes != other.bytes ? bytes < other.bytes : packets < other.packets;
    }
};

enum class Op : std::uint8_t { Copy, Repeat };

struct Packet {
    int skip = 0;  // delta chunks only
    Op op = Op::Copy;
    int length = 0;  // pixels for BYTE_RUN and DELTA_FLI, words for DELTA_FLC
};

// The cheapest of a sliding window of positions for runs whose cost grows by one byte per pixel
// (copies): the key of position q is its cost less q, so the cheapest start of a copy that
// ends at y is the front, whatever y is.
class CopyWindow {
public:
    explicit CopyWindow(int width) : keys_(width + 2), at_(width + 2) {}
    void push(int q, Cost cost) {
        const Cost key{cost.bytes - q, cost.packets};
        while (tail_ > head_ && !(keys_[tail_ - 1] < key)) --tail_;
        keys_[tail_] = key;
        at_[tail_++] = q;
    }
    // The cheapest position from `oldest` on, or -1.
    int cheapest(int oldest) {
        while (tail_ > head_ && at_[head_] < oldest) ++head_;
        return tail_ > head_ ? at_[head_] : -1;
    }

private:
    std::vector<Cost> keys_;
    std::vector<int> at_;
    int head_ = 0, tail_ = 0;
};

// The length of the run of equal pixels starting at each position of a row.
std::vector<int> equalRuns(const std::uint8_t* row, int width) {
    std::vector<int> runs(width + 1);
    if (width == 0) return runs;
    runs[width - 1] = 1;
    for (int x = width - 2; x >= 0; --x) runs[x] = row[x] == row[x + 1] ? runs[x + 1] + 1 : 1;
    return runs;
}

// ---------------------------------------------------------------------------------------------
// BYTE_RUN

// Packets of one line: n >= 0 repeats a byte n times (up to 127), n < 0 copies -n bytes (up
// to 128). A longer repeat never costs more, so only the longest one is tried from a position.
std::vector<Packet> byteRunPackets(const std::uint8_t* row, int width) {
    const auto runs = equalRuns(row, width);
    std::vector<Cost> best(width + 1);
    std::vector<Packet> via(width + 1);
    best[0] = Cost{0, 0};
    const auto relax = [&](int to, Cost cost, Op op, int length) {
        if (cost < best[to]) {
            best[to] = cost;
            via[to] = Packet{0, op, length};
        }
    };
    CopyWindow copies(width);
    for (int x = 0; x <= width; ++x) {
        if (x > 0) {
            copies.push(x - 1, best[x - 1]);
            const int from = copies.cheapest(x - 128);
            relax(x, best[from].plus(1 + x - from, 1), Op::Copy, x - from);
        }
        if (x < width) {
            const int r = std::min(127, runs[x]);
            relax(x + r, best[x].plus(2, 1), Op::Repeat, r);
        }
    }
    std::vector<Packet> packets;
    for (int x = width; x > 0; x -= via[x].length) packets.push_back(via[x]);
    std::reverse(packets.begin(), packets.end());
    // The count is a byte: copies of 128 fit it on lines up to 255 x 128 pixels; on wider ones the
    // decoder goes by the width.
    if (packets.size() > 255) {
        packets.clear();
        for (int x = 0; x < width; x += 128)
            packets.push_back({0, Op::Copy, std::min(128, width - x)});
    }
    return packets;
}

// ---------------------------------------------------------------------------------------------
// Deltas. A line is searched over two kinds of node: B[x], a packet boundary with everything
// left of x done, and S[x], a packet whose skip has brought it to x and whose run starts here.

// Skips: a run that starts on an unchanged pixel could as well skip it (a copy one shorter, a
// repeat one shorter, or a packet fewer), so only the longest skip is tried for bytes. For words
// the run may have to start one pixel early to keep a pair inside the line or to line a pattern
// up, so the longest skip and the one before it are tried; starting two or more pixels early
// never helps, by the same argument over the two unchanged pixels.
struct DeltaRules {
    int pixelsPerUnit;  // 1 for DELTA_FLI (bytes), 2 for DELTA_FLC (words)
    int maxCopy;        // copy units per packet
    int maxRepeat;      // repeat units per packet
    int repeatBytes;    // data bytes of a repeat packet
    int shorterSkips;   // skips shorter than the longest that are tried
};

constexpr DeltaRules fliRules{1, 127, 128, 1, 0};
constexpr DeltaRules flcRules{2, 127, 128, 2, 1};

// The packets that turn row `old` into `row`; empty when they are equal.
std::vector<Packet> deltaPackets(const std::uint8_t* old, const std::uint8_t* row, int width,
                                 const DeltaRules& rules) {
    int lastChanged = 0;
    for (int x = 0; x < width; ++x)
        if (old[x] != row[x]) lastChanged = x + 1;
    if (lastChanged == 0) return {};
    std::vector<int> same(width + 1);  // unchanged pixels from x on
    for (int x = width - 1; x >= 0; --x) same[x] = old[x] == row[x] ? same[x + 1] + 1 : 0;
    const auto runs = equalRuns(row, width);
    const int unit = rules.pixelsPerUnit;

    std::vector<Cost> boundary(width + 1), started(width + 1);
    std::vector<Packet> boundaryVia(width + 1);  // the run that ended here (skip unused)
    std::vector<int> boundaryFrom(width + 1), startedFrom(width + 1);
    boundary[0] = Cost{0, 0};
    boundaryFrom[0] = -1;

    const auto reachBoundary = [&](int to, Cost cost, int from, Op op, int length) {
        if (cost < boundary[to]) {
            boundary[to] = cost;
            boundaryFrom[to] = from;
            boundaryVia[to] = Packet{0, op, length};
        }
    };
    CopyWindow copies[2] = {CopyWindow(width), CopyWindow(width)};  // by parity (words)
    for (int x = 0; x <= width; ++x) {
        CopyWindow& window = copies[x % unit];
        const int from = window.cheapest(x - rules.maxCopy * unit);
        if (from >= 0)
            reachBoundary(x, started[from].plus(x - from, 0), from, Op::Copy, (x - from) / unit);
        // A copy of nothing: the packet only moves the position on (a skip beyond 255).
        reachBoundary(x, started[x], x, Op::Copy, 0);
        if (x < lastChanged && boundary[x].reachable()) {
            const int longest = std::min(255, same[x]);
            for (int s = std::max(0, longest - rules.shorterSkips); s <= longest; ++s) {
                const Cost cost = boundary[x].plus(2, 1);
                if (cost < started[x + s]) {
                    started[x + s] = cost;
                    startedFrom[x + s] = x;
                }
            }
        }
        if (x >= width || !started[x].reachable()) continue;
        window.push(x, started[x]);
        if (unit == 1) {
            // A longer repeat never costs more than a shorter one.
            const int r = std::min(rules.maxRepeat, runs[x]);
            reachBoundary(x + r, started[x].plus(rules.repeatBytes, 0), x, Op::Repeat, r);
        } else {
            for (int r = 1; r <= rules.maxRepeat && x + 2 * r <= width; ++r) {
                if (row[x + 2 * r - 2] != row[x] || row[x + 2 * r - 1] != row[x + 1]) break;
                reachBoundary(x + 2 * r, started[x].plus(rules.repeatBytes, 0), x, Op::Repeat, r);
            }
        }
    }
    int end = lastChanged;
    for (int x = lastChanged; x <= width; ++x)
        if (boundary[x] < boundary[end]) end = x;

    std::vector<Packet> packets;
    for (int x = end; boundaryFrom[x] >= 0;) {
        Packet packet = boundaryVia[x];
        const int start = boundaryFrom[x];
        const int from = startedFrom[start];
        packet.skip = start - from;
        packets.push_back(packet);
        x = from;
    }
    std::reverse(packets.begin(), packets.end());
    return packets;
}

// The fallback for a line that would need more packets than its count holds: one copy from the
// first changed pixel to the last (in whole words from an even position for DELTA_FLC, whose
// lines then have an even width).
std::vector<Packet> copyThrough(const std::uint8_t* old, const std::uint8_t* row, int width,
                                int unit) {
    int first = width, last = 0;
    for (int x = 0; x < width; ++x) {
        if (old[x] != row[x]) {
            first = std::min(first, x);
            last = x + 1;
        }
    }
    first -= first % unit;
    std::vector<Packet> packets;
    int skip = first;
    for (; skip > 255; skip -= 255) packets.push_back({255, Op::Copy, 0});
    for (int x = first; x < last; x += 127 * unit) {
        packets.push_back({skip, Op::Copy, std::min(127, (last - x + unit - 1) / unit)});
        skip = 0;
    }
    return packets;
}

// Writes the packets of one delta line: copies give n >= 0, repeats n < 0.
void writeDeltaPackets(const std::uint8_t* row, const std::vector<Packet>& packets, int unit,
                       std::vector<std::uint8_t>& out) {
    int x = 0;
    for (const Packet& packet : packets) {
        x += packet.skip;
        out.push_back(static_cast<std::uint8_t>(packet.skip));
        if (packet.op == Op::Copy) {
            out.push_back(static_cast<std::uint8_t>(packet.length));
            out.insert(out.end(), row + x, row + x + packet.length * unit);
        } else {
            out.push_back(static_cast<std::uint8_t>(-packet.length));
            out.insert(out.end(), row + x, row + x + unit);
        }
        x += packet.length * unit;
    }
}

Image image320(ConstPicture picture) {
    return {picture.data(), Size{}};
}

std::uint8_t widen(std::uint8_t level) {
    return static_cast<std::uint8_t>(level << 2 | level >> 4);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Chunks

// The levels a file holds for a palette: 6 bits in FLI files, 8 bits in FLC files.
Levels fileLevels(const Levels& palette, bool eightBit, Format format) {
    Levels levels;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::uint8_t v = palette[i];
        if (format == Format::Fli)
            levels[i] = eightBit ? v >> 2 : v & 63;
        else
            levels[i] = eightBit ? v : widen(v & 63);
    }
    return levels;
}

std::uint16_t colourType(Format format) {
    return format == Format::Fli ? color64 : color256;
}

// A colour chunk of levels already in the file's precision.
std::vector<std::uint8_t> colourChunk(const Levels& levels, const Levels* previous,
                                      std::uint16_t type) {
    const auto same = [&](int entry) {
        if (!previous) return false;
        for (int c = 0; c < 3; ++c)
            if (levels[entry * 3 + c] != (*previous)[entry * 3 + c]) return false;
        return true;
    };
    auto chunk = startChunk(2 + 2 + 768);
    bytes::append16(chunk, 0);
    int packets = 0;
    int index = 0;  // the decoder's running colour index
    for (int entry = 0; entry < 256;) {
        if (same(entry)) {
            ++entry;
            continue;
        }
        int end = entry;
        while (end < 256 && !same(end)) ++end;
        // A gap of unchanged entries costs three bytes each inside a packet and two for a new
        // packet, so every run of changed entries is a packet of its own.
        chunk.push_back(static_cast<std::uint8_t>(entry - index));
        chunk.push_back(static_cast<std::uint8_t>(end - entry));  // 256 is written as 0
        chunk.insert(chunk.end(), levels.begin() + entry * 3, levels.begin() + end * 3);
        ++packets;
        index = end;
        entry = end;
    }
    if (packets == 0) return {};
    bytes::put16(chunk.data() + chunkHeaderSize, packets);
    return finish(std::move(chunk), type);
}

Bytes byteRunChunk(Image picture) {
    auto chunk = startChunk(picture.size.pixels() / 2);
    for (int y = 0; y < picture.size.height; ++y) {
        const std::uint8_t* row = picture.line(y);
        const auto packets = byteRunPackets(row, picture.size.width);
        chunk.push_back(static_cast<std::uint8_t>(packets.size()));
        int x = 0;
        for (const Packet& packet : packets) {
            if (packet.op == Op::Repeat) {
                chunk.push_back(static_cast<std::uint8_t>(packet.length));
                chunk.push_back(row[x]);
            } else {
                chunk.push_back(static_cast<std::uint8_t>(-packet.length));
                chunk.insert(chunk.end(), row + x, row + x + packet.length);
            }
            x += packet.length;
        }
    }
    return finish(std::move(chunk), byteRun);
}

Bytes fliCopyChunk(Image picture) {
    const std::size_t n = picture.size.pixels();
    auto chunk = startChunk(n);
    chunk.insert(chunk.end(), picture.pixels, picture.pixels + n);
    return finish(std::move(chunk), fliCopy);
}

// DELTA_FLI: nothing when a line needs more packets than its count byte holds even as one long
// copy (lines far wider than 320 pixels); empty when the pictures are equal.
std::optional<Bytes> deltaFliChunk(Image previous, Image picture) {
    const int width = picture.size.width, height = picture.size.height;
    std::vector<std::vector<Packet>> lines(height);
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y) {
        lines[y] = deltaPackets(previous.line(y), picture.line(y), width, fliRules);
        if (lines[y].size() > 255)
            lines[y] = copyThrough(previous.line(y), picture.line(y), width, 1);
        if (lines[y].size() > 255) return std::nullopt;
        if (!lines[y].empty()) {
            if (first < 0) first = y;
            last = y;
        }
    }
    if (first < 0) return Bytes{};
    auto chunk = startChunk(4 + height);
    bytes::append16(chunk, first);
    bytes::append16(chunk, last - first + 1);
    for (int y = first; y <= last; ++y) {
        chunk.push_back(static_cast<std::uint8_t>(lines[y].size()));
        writeDeltaPackets(picture.line(y), lines[y], 1, chunk);
    }
    return finish(std::move(chunk), deltaFli);
}

// The most packets a DELTA_FLC line count may give: the top two bits of the word say what it is.
constexpr std::size_t maxFlcPackets = 0x3FFF;

// DELTA_FLC, for pictures of even width (pairs of pixels cover their lines); empty when the
// pictures are equal.
Bytes deltaFlcChunk(Image previous, Image picture) {
    const int width = picture.size.width;
    auto chunk = startChunk(2);
    bytes::append16(chunk, 0);
    int count = 0;
    int next = 0;  // the line the decoder stands on
    for (int y = 0; y < picture.size.height; ++y) {
        auto packets = deltaPackets(previous.line(y), picture.line(y), width, flcRules);
        if (packets.empty()) continue;
        if (packets.size() > maxFlcPackets)
            packets = copyThrough(previous.line(y), picture.line(y), width, 2);
        // A skip of more than 16383 lines takes more than one word.
        for (int skip = y - next; skip > 0; skip -= std::min(skip, 0x3FFF))
            bytes::append16(chunk, static_cast<std::uint16_t>(-std::min(skip, 0x3FFF)));
        bytes::append16(chunk, static_cast<std::uint32_t>(packets.size()));
        writeDeltaPackets(picture.line(y), packets, 2, chunk);
        ++count;
        next = y + 1;
    }
    if (count == 0) return {};
    bytes::put16(chunk.data() + chunkHeaderSize, count);
    return finish(std::move(chunk), deltaFlc);
}

}  // namespace encoding

std::vector<std::uint8_t> encodeColours(const std::array<std::uint8_t, 768>& palette,
                                        const std::array<std::uint8_t, 768>* previous,
                                        Format format) {
    const encoding::Levels levels = encoding::fileLevels(palette, false, format);
    if (!previous) return encoding::colourChunk(levels, nullptr, encoding::colourType(format));
    const encoding::Levels before = encoding::fileLevels(*previous, false, format);
    return encoding::colourChunk(levels, &before, encoding::colourType(format));
}

std::vector<std::uint8_t> encodeByteRun(ConstPicture picture) {
    return encoding::byteRunChunk(encoding::image320(picture));
}

std::vector<std::uint8_t> encodeFliCopy(ConstPicture picture) {
    return encoding::fliCopyChunk(encoding::image320(picture));
}

std::vector<std::uint8_t> encodeBlack() {
    return encoding::finish(encoding::startChunk(), black);
}

std::vector<std::uint8_t> encodeDeltaFli(ConstPicture previous, ConstPicture picture) {
    return *encoding::deltaFliChunk(encoding::image320(previous), encoding::image320(picture));
}

std::vector<std::uint8_t> encodeDeltaFlc(ConstPicture previous, ConstPicture picture) {
    return encoding::deltaFlcChunk(encoding::image320(previous), encoding::image320(picture));
}

}  // namespace flic
