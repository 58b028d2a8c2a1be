// The encoder. Each line of a delta or run-length chunk is laid out by a shortest-path search
// over its positions, so runs are skipped, repeated or copied wherever that is smallest and
// packets are split at their length limits.
#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>
#include <string>

#include "player/flic/bytes.h"
#include "player/flic/flic.h"

namespace flic {
namespace {

constexpr std::size_t chunkHeaderSize = 6;

using Bytes = std::vector<std::uint8_t>;

// The smallest BYTE_RUN possible: per line a packet count and repeats of 127 pixels.
std::size_t smallestByteRun(Size size) {
    return chunkHeaderSize + std::size_t{size.height} * (1 + 2 * ((size.width + 126) / 127));
}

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

// A picture of the encoder's: the pixels and their size.
struct Image {
    const std::uint8_t* pixels;
    Size size;
    const std::uint8_t* line(int y) const { return pixels + std::size_t{size.width} * y; }
};

Image image320(ConstPicture picture) {
    return {picture.data(), Size{}};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Chunks

namespace {

using Levels = std::array<std::uint8_t, 768>;

std::uint8_t widen(std::uint8_t level) {
    return static_cast<std::uint8_t>(level << 2 | level >> 4);
}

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

}  // namespace

std::vector<std::uint8_t> encodeColours(const std::array<std::uint8_t, 768>& palette,
                                        const std::array<std::uint8_t, 768>* previous,
                                        Format format) {
    const Levels levels = fileLevels(palette, false, format);
    if (!previous) return colourChunk(levels, nullptr, colourType(format));
    const Levels before = fileLevels(*previous, false, format);
    return colourChunk(levels, &before, colourType(format));
}

namespace {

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

}  // namespace

std::vector<std::uint8_t> encodeByteRun(ConstPicture picture) {
    return byteRunChunk(image320(picture));
}

std::vector<std::uint8_t> encodeFliCopy(ConstPicture picture) {
    return fliCopyChunk(image320(picture));
}

std::vector<std::uint8_t> encodeBlack() {
    return finish(startChunk(), black);
}

std::vector<std::uint8_t> encodeDeltaFli(ConstPicture previous, ConstPicture picture) {
    return *deltaFliChunk(image320(previous), image320(picture));
}

std::vector<std::uint8_t> encodeDeltaFlc(ConstPicture previous, ConstPicture picture) {
    return deltaFlcChunk(image320(previous), image320(picture));
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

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
