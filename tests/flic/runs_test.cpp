// The line chunks against a decoder that moves one byte at a time: the same picture for dense
// chunks (the decoder puts their runs in whole blocks, one way for lines of mixed packets and
// another for lines that keep to one kind), for lines whose packets run on past the line's end
// into the next line, for runs up to the last byte of the picture and beyond, for empty runs,
// and for data that ends inside a packet.
#include "flic_test_support.h"

namespace {

using namespace flictest;

// Each round builds one random chunk and decodes it twice from the same starting picture, once
// with ByteWise and once with flic::decodeFrame, then compares all the pixels. randomLines writes
// the packets in the layout the three ByteWise methods read, so the two must change together.
// ByteWise stops at the first read past the data or write past the picture and keeps what it has
// drawn, so the comparison also covers the partial picture of a damaged chunk.
constexpr std::size_t size = flic::pictureSize;

// One byte at a time, every read and write checked; false when the chunk ended early.
class ByteWise {
public:
    ByteWise(const Bytes& data, Bytes& picture) : data_(data), picture_(picture) {}

    bool byteRun() {
        for (int line = 0; line < 200; ++line) {
            // The position starts afresh at the line's own offset, so whatever an overlong line
            // spilled into the next one is drawn over by that line's packets.
            std::size_t at = line * 320;
            int packets = 0;
            if (!read(packets)) return false;
            for (int p = 0; p < packets; ++p) {
                int n = 0, v = 0;
                if (!read(n)) return false;
                n = static_cast<std::int8_t>(n);
                // Here a positive count repeats one byte and a negative one copies, the reverse of
                // both delta chunks. A count of 0 still consumes its value byte.
                if (n >= 0) {
                    if (!read(v)) return false;
                    for (int i = 0; i < n; ++i)
                        if (!put(at++, v)) return false;
                } else {
                    // Reading and writing alternate, so the bytes present before the data ends
                    // still reach the picture.
                    for (int i = 0; i < -n; ++i)
                        if (!read(v) || !put(at++, v)) return false;
                }
            }
        }
        return true;
    }

    bool deltaFli() {
        int first = 0, count = 0;
        if (!read16(first) || !read16(count)) return false;
        for (int line = 0; line < count; ++line) {
            std::size_t at = (first + line) * std::size_t{320};
            int packets = 0;
            if (!read(packets)) return false;
            for (int p = 0; p < packets; ++p) {
                int skip = 0, n = 0, v = 0;
                if (!read(skip) || !read(n)) return false;
                at += skip;
                n = static_cast<std::int8_t>(n);
                if (n >= 0) {
                    for (int i = 0; i < n; ++i)
                        if (!read(v) || !put(at++, v)) return false;
                } else {
                    if (!read(v)) return false;
                    for (int i = 0; i < -n; ++i)
                        if (!put(at++, v)) return false;
                }
            }
        }
        return true;
    }

    bool deltaFlc() {
        int count = 0;
        if (!read16(count)) return false;
        std::size_t lineStart = 0;
        for (int line = 0; line < count; ++line, lineStart += 320) {
            int word = 0;
            for (;;) {
                if (!read16(word)) return false;
                // A word with the top bit set is a line skip, and several may precede the packet
                // count: 0xFFFD is -3 and moves lineStart down 3 * 320 = 960 bytes. Skipped lines
                // do not use up `count`.
                if (static_cast<std::int16_t>(word) >= 0) break;
                lineStart += static_cast<std::size_t>(-static_cast<std::int16_t>(word)) * 320;
            }
            std::size_t at = lineStart;
            for (int p = 0; p < word; ++p) {
                int skip = 0, n = 0, left = 0, right = 0;
                if (!read(skip) || !read(n)) return false;
                // The skip counts single pixels, while the packet counts below are in words of
                // two.
                at += skip;
                n = static_cast<std::int8_t>(n);
                if (n >= 0) {
                    for (int i = 0; i < 2 * n; ++i)
                        if (!read(left) || !put(at++, left)) return false;
                } else {
                    if (!read(left) || !read(right)) return false;
                    for (int i = 0; i < -n; ++i)
                        if (!put(at++, left) || !put(at++, right)) return false;
                }
            }
        }
        return true;
    }

private:
    bool read(int& v) {
        if (next_ >= data_.size()) return false;
        v = data_[next_++];
        return true;
    }
    bool read16(int& v) {
        int lo = 0, hi = 0;
        if (!read(lo) || !read(hi)) return false;
        v = lo | hi << 8;
        return true;
    }
    // Only the picture's end is checked, not the line's, so a run may continue into the next line.
    bool put(std::size_t at, int v) {
        if (at >= size) return false;
        picture_[at] = static_cast<std::uint8_t>(v);
        return true;
    }
    const Bytes& data_;
    // Never rewound, so one object decodes one chunk.
    std::size_t next_ = 0;
    Bytes& picture_;
};

// How a line's packets are drawn: kinds and lengths mixed at random, or lines that keep to one
// kind and to lengths of 4 to 8 (the decoder takes such lines another way), or some of each.
enum class Mix { Random, Steady, Changing };

// Packets of random skips and runs, mostly short with some of the longest and a few empty;
// `lines` of them, `packets` each (the first `sparse` lines two), so lines may end short of
// their end or run on past it.
Bytes randomLines(std::mt19937& random, std::uint16_t type, int lines, int packets, Mix mix,
                  int sparse) {
    Build data;
    if (type == flic::deltaFli) data.u16(random() % 3 == 0 ? 200 - lines : 0).u16(lines);
    if (type == flic::deltaFlc) data.u16(lines);
    for (int line = 0; line < lines; ++line) {
        const int count = line < sparse ? 2 : packets;
        const bool steady = mix == Mix::Steady || (mix == Mix::Changing && random() % 2 == 0);
        const bool lineRepeats = random() % 2 == 0;
        if (type == flic::deltaFlc && random() % 8 == 0) data.u16(0x10000 - (random() % 3 + 1));
        if (type == flic::deltaFlc)
            data.u16(count);
        else
            data.u8(count);
        for (int p = 0; p < count; ++p) {
            if (type != flic::byteRun) data.u8(random() % 8 == 0 ? random() % 256 : random() % 6);
            const bool odd = !steady || random() % 16 == 0;
            const int length = !odd                 ? 4 + random() % 5
                               : random() % 10 == 0 ? 100 + random() % 28
                               : random() % 12 == 0 ? 0
                                                    : 1 + random() % 12;
            const bool positiveRepeats = type == flic::byteRun;
            // A count of 0 is what a positive count is: a repeat in BYTE_RUN, a copy in deltas.
            const bool repeat = length == 0 ? positiveRepeats
                                : steady    ? lineRepeats == (random() % 16 != 0)
                                            : random() % 2 == 0;
            data.u8(repeat == positiveRepeats ? length : (256 - length) % 256);
            const int literal = repeat ? (type == flic::deltaFlc ? 2 : 1)
                                       : (type == flic::deltaFlc ? 2 * length : length);
            for (int i = 0; i < literal; ++i) data.u8(random());
        }
    }
    return data;
}

struct Shape {
    const char* name;
    int lines;
    int packets;
    bool cut;  // the data ends at a random place
    Mix mix = Mix::Random;
    int sparse = 0;  // lines of two packets first
};

TEST(Runs, DenseShortAndDamagedLinesDecodeAsByteByByte) {
    const Shape shapes[] = {
        {"whole screen, a line's worth of packets", 200, 30, false},
        {"few lines, packets running past the line end", 20, 90, false},
        {"more lines than the picture has", 230, 12, false},
        {"a small chunk", 3, 8, false},
        {"data ending inside a packet", 200, 30, true},
        {"a small chunk ending early", 4, 6, true},
        {"lines of one kind and length", 200, 30, false, Mix::Steady},
        {"lines of one kind, packets running past the line end", 20, 90, false, Mix::Steady},
        {"lines of one kind ending inside a packet", 200, 30, true, Mix::Steady},
        {"lines of one kind and mixed lines in turn", 200, 30, false, Mix::Changing},
        {"sparse lines, then dense ones", 200, 30, false, Mix::Changing, 60},
    };
    std::mt19937 random(2024);
    for (const std::uint16_t type : {flic::byteRun, flic::deltaFli, flic::deltaFlc}) {
        for (const Shape& shape : shapes) {
            for (int round = 0; round < 12; ++round) {
                Bytes data =
                    randomLines(random, type, shape.lines, shape.packets, shape.mix, shape.sparse);
                if (shape.cut) data.resize(random() % data.size());
                if (data.size() > 60000) data.resize(60000);  // inside a frame buffer
                Bytes start(size);
                for (auto& b : start) b = static_cast<std::uint8_t>(random());

                Bytes expected = start;
                ByteWise reference(data, expected);
                if (type == flic::byteRun) reference.byteRun();
                if (type == flic::deltaFli) reference.deltaFli();
                if (type == flic::deltaFlc) reference.deltaFlc();

                Bytes decoded = start;
                const Bytes frame = chunk(type, data);
                flic::decodeFrame(frame, 1, flic::Picture(decoded.data(), size), nullptr);
                ASSERT_EQ(decoded, expected)
                    << flic::chunkName(type) << ", " << shape.name << ", round " << round;
            }
        }
    }
}

}  // namespace
