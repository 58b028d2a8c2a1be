// The chunk encoders. Each line of a delta or run-length chunk is laid out by a shortest-path
// search over its positions, so runs are skipped, repeated or copied wherever that is smallest and
// packets are split at their length limits. A delta searches only the positions a packet of the
// line's changed span can stand on, and the search's tables are kept from line to line.
#include "flic/encode_chunks.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

std::size_t even(std::size_t size) {
    return size + size % 2;
}

// Bytes first, then packets: a path through a line's positions, as one number (bytes in the
// high half, packets in the low) so that comparing two is one compare.
using Cost = std::int64_t;
constexpr Cost perByte = Cost{1} << 32;
constexpr Cost unreachable = Cost{1} << 60;

constexpr Cost cost(int bytes, int packets) {
    return bytes * perByte + packets;
}
bool reachable(Cost c) {
    return c < unreachable;
}

// Grows a table of the search to hold at least n entries; it is kept for the next line.
template <typename T>
T* room(std::vector<T>& table, std::size_t n) {
    if (table.size() < n) table.resize(n);
    return table.data();
}

// The cheapest of a sliding window of positions for runs whose cost grows by one byte per pixel
// (copies): the key of position q is its cost less q, so the cheapest start of a copy that
// ends at y is the front, whatever y is.
class CopyWindow {
public:
    void reset(int width) {
        keys_ = room(keyTable_, width + 2);
        at_ = room(atTable_, width + 2);
        head_ = tail_ = 0;
    }
    void push(int q, Cost c) {
        const Cost key = c - q * perByte;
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
    std::vector<Cost> keyTable_;
    std::vector<int> atTable_;
    Cost* keys_ = nullptr;
    int* at_ = nullptr;
    int head_ = 0, tail_ = 0;
};

// The tables of a line's search, kept per thread: a frame's lines reuse them.
struct Search {
    // A table of costs for a line of `width`, whose new entries are unreachable.
    static Cost* costs(std::vector<Cost>& table, int width) {
        const auto n = static_cast<std::size_t>(width) + 1;
        if (table.size() < n) table.resize(n, unreachable);
        return table.data();
    }
    std::vector<Cost> boundary, started;  // of deltas: unreachable between lines
    std::vector<Cost> best;               // of BYTE_RUN
    std::vector<Packet> boundaryVia;
    std::vector<int> boundaryFrom, startedFrom, same, runs, touchedBefore;
    CopyWindow copies[2];
};

Search& search() {
    thread_local Search tables;
    return tables;
}

// The length of the run of equal pixels starting at each position of row[from, to), counting
// no further than `to`.
void equalRuns(const std::uint8_t* row, int from, int to, int* runs) {
    if (to <= from) return;
    runs[to - 1] = 1;
    for (int x = to - 2; x >= from; --x) runs[x] = row[x] == row[x + 1] ? runs[x + 1] + 1 : 1;
}

// The first position where two rows differ, a machine word at a time; `width` when none.
int firstDifference(const std::uint8_t* a, const std::uint8_t* b, int width) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint64_t u, v;
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u != v) {
            const std::uint64_t d = u ^ v;
            return x + (std::endian::native == std::endian::little ? std::countr_zero(d)
                                                                   : std::countl_zero(d)) /
                           8;
        }
    }
    for (; x < width; ++x)
        if (a[x] != b[x]) return x;
    return width;
}

// One past the last position where two rows differ, from `first` (which differs) on.
int lastDifference(const std::uint8_t* a, const std::uint8_t* b, int first, int width) {
    int x = width;
    for (; x - 8 >= first; x -= 8) {
        std::uint64_t u, v;
        std::memcpy(&u, a + x - 8, 8);
        std::memcpy(&v, b + x - 8, 8);
        if (u != v) {
            const std::uint64_t d = u ^ v;
            return x - (std::endian::native == std::endian::little ? std::countl_zero(d)
                                                                   : std::countr_zero(d)) /
                           8;
        }
    }
    for (; x > first; --x)
        if (a[x - 1] != b[x - 1]) return x;
    return first + 1;
}

// ---------------------------------------------------------------------------------------------
// BYTE_RUN

// Packets of one line: n >= 0 repeats a byte n times (up to 127), n < 0 copies -n bytes (up
// to 128). A longer repeat never costs more, so only the longest one is tried from a position.
void byteRunPackets(const std::uint8_t* row, int width, std::vector<Packet>& packets) {
    Search& s = search();
    int* runs = room(s.runs, width + 1);
    Cost* best = room(s.best, width + 1);
    Packet* via = room(s.boundaryVia, width + 1);
    equalRuns(row, 0, width, runs);
    std::fill(best, best + width + 1, unreachable);
    best[0] = cost(0, 0);
    const auto relax = [&](int to, Cost c, Op op, int length) {
        if (c < best[to]) {
            best[to] = c;
            via[to] = Packet{0, op, length};
        }
    };
    CopyWindow& copies = s.copies[0];
    copies.reset(width);
    for (int x = 0; x <= width; ++x) {
        if (x > 0) {
            copies.push(x - 1, best[x - 1]);
            const int from = copies.cheapest(x - 128);
            relax(x, best[from] + cost(1 + x - from, 1), Op::Copy, x - from);
        }
        if (x < width) {
            const int r = std::min(127, runs[x]);
            relax(x + r, best[x] + cost(2, 1), Op::Repeat, r);
        }
    }
    packets.clear();
    for (int x = width; x > 0; x -= via[x].length) packets.push_back(via[x]);
    std::reverse(packets.begin(), packets.end());
    // The count is a byte: copies of 128 fit it on lines up to 255 x 128 pixels; on wider ones the
    // decoder goes by the width.
    if (packets.size() > 255) {
        packets.clear();
        for (int x = 0; x < width; x += 128)
            packets.push_back({0, Op::Copy, std::min(128, width - x)});
    }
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

// The furthest a repeat started left of `lastChanged` can end: the end of the run of equal
// pixels (of the pattern of two, for words) that goes on past it, at most a whole repeat on.
template <const DeltaRules& rules>
int repeatsReach(const std::uint8_t* row, int width, int lastChanged) {
    constexpr int unit = rules.pixelsPerUnit;
    const int most = std::min(width, lastChanged - 1 + rules.maxRepeat * unit);
    int x = lastChanged + unit - 1;
    while (x < most && row[x] == row[x - unit]) ++x;
    return std::min(width, x);
}

// Appends the packets that turn row `old` into `row`, whose changed pixels are `span` (not
// empty), to `packets`.
//
// The search visits only the positions that can matter. Left of the first changed pixel f
// every pixel is unchanged, so a path there is worth following only while it costs no more than
// the chain of longest skips (two bytes a packet): whatever a path that costs more does from
// there on, a packet started at f (or f - 1 for words) does as well after the chain, so it can be
// neither the cheapest nor decide a tie; from 0 the search goes straight to the first position
// that is worth it. Right of the last changed pixel l no S is reachable (a skip from x < l stops
// before l), so no packet starts there: a copy that runs past l (past l + 1 for words, by
// parity) costs more than the same copy stopped at l, whose B is among the ends, and the repeats
// that may run past l were relaxed before l. So the search stops at l (l + 1) and the end is the
// cheapest B from l on, as over the whole line. The tables are left unreachable between lines,
// so only the positions a line touches are set back.
template <const DeltaRules& rules>
void deltaPackets(const std::uint8_t* old, const std::uint8_t* row, int width, Span span,
                  std::vector<Packet>& packets) {
    const int first = span.first, lastChanged = span.end;
    constexpr int unit = rules.pixelsPerUnit;
    const int stop = unit == 1 ? lastChanged : std::min(width, lastChanged + 1);
    const int reach = repeatsReach<rules>(row, width, lastChanged);
    const int start = std::max(0, std::min(255, first) - rules.shorterSkips);

    Search& s = search();
    Cost* boundary = s.costs(s.boundary, width);
    Cost* started = s.costs(s.started, width);
    Packet* boundaryVia = room(s.boundaryVia, width + 1);  // the run that ended here
    int* boundaryFrom = room(s.boundaryFrom, width + 1);
    int* startedFrom = room(s.startedFrom, width + 1);
    int* same = room(s.same, width + 1);                // unchanged pixels from x on, from f
    int* runs = room(s.runs, width + 1);                // equal pixels from x on, from f
    std::vector<int>& touchedBefore = s.touchedBefore;  // positions left of f that were set
    touchedBefore.clear();
    same[lastChanged - 1] = 0;
    for (int x = lastChanged - 2; x >= first; --x) same[x] = old[x] == row[x] ? same[x + 1] + 1 : 0;
    if constexpr (unit == 1) equalRuns(row, first, reach, runs);
    const auto unchangedFrom = [&](int x) { return x < first ? first - x : same[x]; };
    const auto equalFrom = [&](int x) {
        if (x >= first) return runs[x];
        int r = 1;
        while (r < rules.maxRepeat && x + r < width && row[x + r] == row[x]) ++r;
        return r;
    };
    const auto touch = [&](int x) {
        if (x < first) touchedBefore.push_back(x);
    };

    // Inlined: it is the search's inner step.
    const auto reachBoundary = [&](int to, Cost c, int from, Op op, int length)
        __attribute__((always_inline)) {
        if (c < boundary[to]) {
            touch(to);
            boundary[to] = c;
            boundaryFrom[to] = from;
            boundaryVia[to] = Packet{0, op, length};
        }
    };
    touch(0);
    boundary[0] = cost(0, 0);
    boundaryFrom[0] = -1;
    const int hops = std::max(1, (first + 254) / 255);
    const Cost startedAtMost = cost(2 * hops, hops);
    const Cost boundaryAtMost = cost(2 * hops - 2, hops - 1);
    int copiesWorthUntil = -1;  // copies left of f from there on cost more than the chain

    // By parity (words): the cost of the start whose repeats were last tried in full, and the
    // boundary up to which they reached, each at most that cost and a repeat's.
    struct RepeatTried {
        Cost from = unreachable;
        int reached = -1;
    } repeatsTried[2];
    CopyWindow* copies = s.copies;  // by parity (words)
    copies[0].reset(width);
    copies[1].reset(width);
    for (int x = 0; x <= stop; x = x == 0 ? std::max(1, start) : x + 1) {
        const bool before = x < first;
        if (before && x > copiesWorthUntil && !reachable(boundary[x]) && !reachable(started[x]))
            continue;
        CopyWindow& window = copies[x % unit];
        const int from = window.cheapest(x - rules.maxCopy * unit);
        if (from >= 0)
            reachBoundary(x, started[from] + cost(x - from, 0), from, Op::Copy, (x - from) / unit);
        // A copy of nothing: the packet only moves the position on (a skip beyond 255).
        reachBoundary(x, started[x], x, Op::Copy, 0);
        if (x < lastChanged && reachable(boundary[x]) &&
            !(before && boundary[x] > boundaryAtMost)) {
            const int longest = std::min(255, unchangedFrom(x));
            for (int k = std::max(0, longest - rules.shorterSkips); k <= longest; ++k) {
                const Cost c = boundary[x] + cost(2, 1);
                if (c < started[x + k]) {
                    touch(x + k);
                    started[x + k] = c;
                    startedFrom[x + k] = x;
                }
            }
        }
        if (x >= width || !reachable(started[x])) continue;
        if (before) {
            if (started[x] > startedAtMost) continue;
            copiesWorthUntil =
                std::max(copiesWorthUntil,
                         x + static_cast<int>((boundaryAtMost - started[x]) / perByte) + 1);
        }
        window.push(x, started[x]);
        if constexpr (unit == 1) {
            // A longer repeat never costs more than a shorter one.
            const int r = std::min(rules.maxRepeat, equalFrom(x));
            reachBoundary(x + r, started[x] + cost(rules.repeatBytes, 0), x, Op::Repeat, r);
        } else {
            // Within a run of one pattern, a start that costs no less than the one tried before
            // it cannot improve the boundaries that repeat reached: only those past it are tried.
            RepeatTried& tried = repeatsTried[x % 2];
            const bool covered = x < tried.reached && started[x] >= tried.from;
            int r = covered ? (tried.reached - x) / 2 + 1 : 1;
            for (; r <= rules.maxRepeat && x + 2 * r <= width; ++r) {
                if (row[x + 2 * r - 2] != row[x] || row[x + 2 * r - 1] != row[x + 1]) break;
                reachBoundary(x + 2 * r, started[x] + cost(rules.repeatBytes, 0), x, Op::Repeat, r);
            }
            if (!covered || started[x] == tried.from) tried = {started[x], x + 2 * (r - 1)};
        }
    }
    int end = lastChanged;
    for (int x = lastChanged; x <= reach; ++x)
        if (boundary[x] < boundary[end]) end = x;

    const std::size_t firstPacket = packets.size();
    for (int x = end; boundaryFrom[x] >= 0;) {
        Packet packet = boundaryVia[x];
        const int begin = boundaryFrom[x];
        const int from = startedFrom[begin];
        packet.skip = begin - from;
        packets.push_back(packet);
        x = from;
    }
    std::reverse(packets.begin() + static_cast<std::ptrdiff_t>(firstPacket), packets.end());

    for (int x : touchedBefore) boundary[x] = started[x] = unreachable;
    std::fill(boundary + first, boundary + reach + 1, unreachable);
    std::fill(started + first, started + reach + 1, unreachable);
}

// The fallback for a line that would need more packets than its count holds: one copy from the
// first changed pixel to the last (in whole words from an even position for DELTA_FLC, whose
// lines then have an even width).
void copyThrough(Span span, int unit, std::vector<Packet>& packets) {
    const int first = span.first - span.first % unit, last = span.end;
    int skip = first;
    for (; skip > 255; skip -= 255) packets.push_back({255, Op::Copy, 0});
    for (int x = first; x < last; x += 127 * unit) {
        packets.push_back({skip, Op::Copy, std::min(127, (last - x + unit - 1) / unit)});
        skip = 0;
    }
}

// The bytes of delta packets: a skip and a count each, then the copied units or the repeated one.
std::uint32_t deltaBytes(const Packet* packets, std::size_t n, int unit) {
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < n; ++i)
        total += 2 + (packets[i].op == Op::Copy ? packets[i].length * unit : unit);
    return total;
}

// Writes the packets of one delta line: copies give n >= 0, repeats n < 0.
void writeDeltaPackets(const std::uint8_t* row, const Packet* packets, std::size_t n, int unit,
                       std::vector<std::uint8_t>& out) {
    int x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Packet& packet = packets[i];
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

// The most packets a line may have: DELTA_FLI's count is a byte; the top two bits of
// DELTA_FLC's count word say what the word is.
constexpr std::size_t maxFliPackets = 255;
constexpr std::size_t maxFlcPackets = 0x3FFF;
// DELTA_FLC moves down by at most this many lines per skip word.
constexpr int maxLineSkip = 0x3FFF;

int skipWords(int lines) {
    return (lines + maxLineSkip - 1) / maxLineSkip;
}

// The packets of lines laid out before, by the two rows they turn one into the other: a line's
// layout depends on its two rows alone, and animations show the same changes again and again
// (a cycle of frames, a figure walking on the spot). A slot holds one line; a new one takes it.
class LineCache {
public:
    // Appends the packets kept for `old` and `row` to `packets`; false when none are kept.
    bool find(const std::uint8_t* old, const std::uint8_t* row, int width,
              std::vector<Packet>& packets) {
        const Slot& slot = slots_[slotOf(old, row, width)];
        if (slot.width != width || std::memcmp(slot.rows.data(), old, width) != 0 ||
            std::memcmp(slot.rows.data() + width, row, width) != 0)
            return false;
        packets.insert(packets.end(), slot.packets.begin(), slot.packets.end());
        return true;
    }
    void keep(const std::uint8_t* old, const std::uint8_t* row, int width, const Packet* packets,
              std::size_t n) {
        Slot& slot = slots_[slotOf(old, row, width)];
        slot.width = width;
        slot.rows.assign(old, old + width);
        slot.rows.insert(slot.rows.end(), row, row + width);
        slot.packets.assign(packets, packets + n);
    }

private:
    static constexpr std::size_t slots = 4096;  // about 6 MB at most of 640-pixel lines
    struct Slot {
        int width = -1;
        std::vector<std::uint8_t> rows;  // the old row, then the new one
        std::vector<Packet> packets;
    };
    std::size_t slotOf(const std::uint8_t* old, const std::uint8_t* row, int width) {
        std::uint64_t h = static_cast<std::uint64_t>(width);
        const auto mix = [&h](const std::uint8_t* p, int n) {
            int x = 0;
            for (; x + 8 <= n; x += 8) {
                std::uint64_t v;
                std::memcpy(&v, p + x, 8);
                h = (h ^ v) * 0x9E3779B97F4A7C15ull;
                h ^= h >> 29;
            }
            for (; x < n; ++x) h = (h ^ p[x]) * 0x100000001B3ull;
        };
        mix(old, width);
        mix(row, width);
        return (h ^ h >> 32) % slots;
    }
    std::vector<Slot> slots_ = std::vector<Slot>(slots);
};

// Per thread and per kind of delta.
LineCache& lineCache(bool words) {
    thread_local LineCache caches[2];
    return caches[words];
}

Image image320(ConstPicture picture) {
    return {picture.data(), Size{}};
}

std::uint8_t widen(std::uint8_t level) {
    return static_cast<std::uint8_t>(level << 2 | level >> 4);
}

}  // namespace

Change::Change(Image previous, Image picture) : lines(picture.size.height) {
    const int width = picture.size.width;
    for (int y = 0; y < picture.size.height; ++y) {
        const std::uint8_t* old = previous.line(y);
        const std::uint8_t* row = picture.line(y);
        if (std::memcmp(old, row, static_cast<std::size_t>(width)) == 0) continue;
        const int first = firstDifference(old, row, width);
        lines[y] = Span{first, lastDifference(old, row, first, width)};
        if (firstLine < 0) firstLine = y;
        lastLine = y;
    }
}

// ---------------------------------------------------------------------------------------------
// Deltas laid out line by line

DeltaLayout::DeltaLayout(DeltaKind kind, Image previous, Image picture, const Change& change,
                         std::size_t limit)
    : kind_(kind), picture_(picture), lines_(picture.size.height) {
    const int width = picture.size.width;
    const bool words = kind == DeltaKind::Flc;
    const DeltaRules& rules = words ? flcRules : fliRules;
    const std::size_t most = words ? maxFlcPackets : maxFliPackets;
    const auto rowBytes = static_cast<std::size_t>(width);
    // The chunk so far: DELTA_FLI a count byte for every line from the first changed one,
    // DELTA_FLC the skip words before each changed line.
    std::size_t size = chunkHeaderSize + (words ? 2 : 4);
    int next = 0;  // the line the decoder stands on after the last changed line
    laidOut_ = picture.size.height;
    for (int y = 0; y < picture.size.height; ++y) {
        const Span span = change.lines[y];
        if (span.empty()) continue;
        Line& line = lines_[y];
        // A line doubled from the one above (as the recorder's 320x200 screens are) is laid out
        // alike: the search depends on the two rows alone.
        const bool asAbove = y > 0 && lines_[y - 1].packets > 0 &&
                             std::memcmp(previous.line(y - 1), previous.line(y), rowBytes) == 0 &&
                             std::memcmp(picture.line(y - 1), picture.line(y), rowBytes) == 0;
        if (asAbove) {
            line = lines_[y - 1];
        } else {
            line.firstPacket = static_cast<std::uint32_t>(packets_.size());
            const std::uint8_t* old = previous.line(y);
            const std::uint8_t* row = picture.line(y);
            LineCache& cache = lineCache(words);
            if (!cache.find(old, row, width, packets_)) {
                if (words)
                    deltaPackets<flcRules>(old, row, width, span, packets_);
                else
                    deltaPackets<fliRules>(old, row, width, span, packets_);
                if (packets_.size() - line.firstPacket > most) {
                    packets_.resize(line.firstPacket);
                    copyThrough(span, rules.pixelsPerUnit, packets_);
                }
                cache.keep(old, row, width, packets_.data() + line.firstPacket,
                           packets_.size() - line.firstPacket);
            }
            line.packets = static_cast<std::uint32_t>(packets_.size() - line.firstPacket);
            line.bytes =
                deltaBytes(packets_.data() + line.firstPacket, line.packets, rules.pixelsPerUnit);
        }
        size += lineHead(y, next) + line.bytes;
        next = y + 1;
        if (line.packets > most || even(size) > limit) {
            if (!asAbove) packets_.resize(line.firstPacket);
            line = Line{};
            complete_ = false;
            laidOut_ = y;
            return;
        }
    }
}

// What a changed line takes besides its packets when the line before it that changed is
// next - 1 (next 0: none did): DELTA_FLC its skip words and count word, DELTA_FLI a count byte
// for it and for each unchanged line between.
std::size_t DeltaLayout::lineHead(int y, int next) const {
    if (kind_ == DeltaKind::Flc) return 2 * skipWords(y - next) + 2;
    return next == 0 ? 1 : y - next + 1;
}

std::size_t DeltaLayout::chunkSize(int end) const {
    std::size_t size = chunkHeaderSize + (kind_ == DeltaKind::Flc ? 2 : 4);
    int next = 0;
    for (int y = 0; y < end; ++y) {
        const Line& line = lines_[y];
        if (line.packets == 0) continue;
        size += lineHead(y, next) + line.bytes;
        next = y + 1;
    }
    return next == 0 ? 0 : even(size);
}

int DeltaLayout::linesWithin(std::size_t budget) const {
    const bool words = kind_ == DeltaKind::Flc;
    std::size_t size = chunkHeaderSize + (words ? 2 : 4);
    int next = 0;
    for (int y = 0; y < laidOut_; ++y) {
        const Line& line = lines_[y];
        if (line.packets == 0) continue;
        size += lineHead(y, next) + line.bytes;
        if (even(size) > budget) return y;
        next = y + 1;
    }
    return laidOut_;
}

Bytes DeltaLayout::write(int end) const {
    const bool words = kind_ == DeltaKind::Flc;
    int first = -1, last = -1, count = 0;
    for (int y = 0; y < end; ++y) {
        if (lines_[y].packets == 0) continue;
        if (first < 0) first = y;
        last = y;
        ++count;
    }
    if (count == 0) return {};
    auto chunk = startChunk(chunkSize(end));
    const int unit = words ? 2 : 1;
    const auto writeLine = [&](int y) {
        const Line& line = lines_[y];
        writeDeltaPackets(picture_.line(y), packets_.data() + line.firstPacket, line.packets, unit,
                          chunk);
    };
    if (words) {
        bytes::append16(chunk, static_cast<std::uint32_t>(count));
        int next = 0;  // the line the decoder stands on
        for (int y = first; y <= last; ++y) {
            const Line& line = lines_[y];
            if (line.packets == 0) continue;
            // A skip of more than 16383 lines takes more than one word.
            for (int skip = y - next; skip > 0; skip -= std::min(skip, maxLineSkip))
                bytes::append16(chunk, static_cast<std::uint16_t>(-std::min(skip, maxLineSkip)));
            bytes::append16(chunk, line.packets);
            writeLine(y);
            next = y + 1;
        }
        return finish(std::move(chunk), deltaFlc);
    }
    bytes::append16(chunk, static_cast<std::uint32_t>(first));
    bytes::append16(chunk, static_cast<std::uint32_t>(last - first + 1));
    for (int y = first; y <= last; ++y) {
        chunk.push_back(static_cast<std::uint8_t>(lines_[y].packets));
        writeLine(y);
    }
    return finish(std::move(chunk), deltaFli);
}

// ---------------------------------------------------------------------------------------------
// Chunks

// A run of L equal pixels costs at least two bytes per repeat of up to 127 of them and one per
// pixel it copies: 2 (L / 127) + min(L % 127, 2). Each line adds its count byte.
std::size_t byteRunAtLeast(Image picture, std::size_t enough) {
    const int width = picture.size.width;
    std::size_t size = chunkHeaderSize;
    const auto runCost = [](int length) { return 2 * (length / 127) + std::min(length % 127, 2); };
    std::size_t lineSize = 0;
    for (int y = 0; y < picture.size.height && size < enough; ++y) {
        const std::uint8_t* row = picture.line(y);
        // A line like the one above (a doubled 320x200 screen's) costs what that one did.
        if (y == 0 || std::memcmp(row, picture.line(y - 1), static_cast<std::size_t>(width)) != 0) {
            lineSize = 1;
            int begin = 0;
            for (int x = 1; x < width; ++x) {
                if (row[x] == row[x - 1]) continue;
                lineSize += runCost(x - begin);
                begin = x;
            }
            if (width > 0) lineSize += runCost(width - begin);
        }
        size += lineSize;
    }
    return size;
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

std::optional<Bytes> byteRunChunk(Image picture, std::size_t limit) {
    auto chunk = startChunk(std::min(limit, picture.size.pixels() / 2));
    std::vector<Packet> packets;
    for (int y = 0; y < picture.size.height; ++y) {
        const std::uint8_t* row = picture.line(y);
        byteRunPackets(row, picture.size.width, packets);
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
        if (chunk.size() > limit) return std::nullopt;
    }
    if (even(chunk.size()) > limit) return std::nullopt;
    return finish(std::move(chunk), byteRun);
}

std::size_t fliCopySize(Size size) {
    return even(chunkHeaderSize + size.pixels());
}

Bytes fliCopyChunk(Image picture) {
    const std::size_t n = picture.size.pixels();
    auto chunk = startChunk(n);
    chunk.insert(chunk.end(), picture.pixels, picture.pixels + n);
    return finish(std::move(chunk), fliCopy);
}

Bytes blackChunk() {
    return finish(startChunk(), black);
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
    return *encoding::byteRunChunk(encoding::image320(picture));
}

std::vector<std::uint8_t> encodeFliCopy(ConstPicture picture) {
    return encoding::fliCopyChunk(encoding::image320(picture));
}

std::vector<std::uint8_t> encodeBlack() {
    return encoding::blackChunk();
}

namespace {

std::vector<std::uint8_t> encodeDelta(encoding::DeltaKind kind, ConstPicture previous,
                                      ConstPicture picture) {
    const encoding::Image before = encoding::image320(previous),
                          after = encoding::image320(picture);
    const encoding::Change change(before, after);
    return encoding::DeltaLayout(kind, before, after, change).write(Size{}.height);
}

}  // namespace

std::vector<std::uint8_t> encodeDeltaFli(ConstPicture previous, ConstPicture picture) {
    return encodeDelta(encoding::DeltaKind::Fli, previous, picture);
}

std::vector<std::uint8_t> encodeDeltaFlc(ConstPicture previous, ConstPicture picture) {
    return encodeDelta(encoding::DeltaKind::Flc, previous, picture);
}

}  // namespace flic
