// Packets whose count is 0, wherever they stand on a line (first, last, at the very end of the
// picture), in a small chunk and in one large enough for the decoder's copy of the picture, so
// both its ways are taken: packet by packet near the end of the data or of the picture,
// block-wise elsewhere. In BYTE_RUN such a packet is a repeat of no bytes that still holds its
// value byte, in DELTA_FLI and DELTA_FLC a copy of nothing that holds no data.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/flic/flic_test_support.h"
#include "tests/support/case_name.h"

namespace {

using flictest::Build;
using flictest::Bytes;

// A packet: count n >= 0 repeats `value` n times (there are no copies in these lines).
using Packet = std::pair<int, std::uint8_t>;
using Line = std::vector<Packet>;

const Line fullLine = {{127, 7}, {127, 7}, {66, 7}};  // 320 pixels

struct ZeroCase {
    const char* name;
    int line;  // the line holding the packets below; the line after it has one packet
    Line packets;
};

Line withZeroAt(std::size_t place, std::uint8_t value) {
    Line line = fullLine;
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(place), {0, value});
    return line;
}

class ZeroCountRun : public testing::TestWithParam<std::tuple<ZeroCase, bool>> {};

TEST_P(ZeroCountRun, TakesItsValueByteAndPutsNothing) {
    const auto& [c, large] = GetParam();
    // Lines: c.packets on c.line, then five pixels of 9 on the next line if there is one; in
    // the large chunk every other line is full of 5s.
    std::vector<Line> lines(200);
    for (int y = 0; y < 200; ++y)
        if (large) lines[static_cast<std::size_t>(y)] = {{127, 5}, {127, 5}, {66, 5}};
    lines[static_cast<std::size_t>(c.line)] = c.packets;
    if (c.line + 1 < 200) lines[static_cast<std::size_t>(c.line) + 1] = {{5, 9}};

    Build data;
    std::vector<std::uint8_t> expected(flic::pictureSize, 0xEE);
    for (int y = 0; y < 200; ++y) {
        const Line& line = lines[static_cast<std::size_t>(y)];
        data.u8(static_cast<unsigned>(line.size()));
        std::size_t at = static_cast<std::size_t>(y) * 320;
        for (const auto& [n, value] : line) {
            data.u8(static_cast<unsigned>(n)).u8(value);
            for (int i = 0; i < n; ++i) expected[at++] = value;
        }
    }
    ASSERT_EQ(data.bytes.size() >= 512, large)
        << "the decoder copies the picture from 512 bytes on";

    flictest::Canvas canvas;
    EXPECT_EQ(flictest::decode(flictest::chunk(flic::byteRun, data), 1, canvas),
              flic::DecodeResult::Ok);
    EXPECT_EQ(canvas.bytes(), expected);
    EXPECT_TRUE(canvas.guardsIntact());
}

const ZeroCase zeroCases[] = {
    {"at the end of line 0", 0, withZeroAt(3, 2)},
    {"first on line 0", 0, withZeroAt(0, 2)},
    {"between runs", 0, withZeroAt(2, 2)},
    {"twice at the end of a line", 100, {{127, 7}, {127, 7}, {66, 7}, {0, 1}, {0, 3}}},
    {"alone on a line", 100, {{0, 2}}},
    {"at the end of the picture", 199, withZeroAt(3, 2)},
};

INSTANTIATE_TEST_SUITE_P(ByteRun, ZeroCountRun,
                         testing::Combine(testing::ValuesIn(zeroCases), testing::Bool()),
                         [](const auto& info) {
                             return case_name::fromText(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_large_chunk" : "_small_chunk");
                         });

// DELTA_FLI and DELTA_FLC lines as packets of a column skip and a count: n < 0 repeats
// `value` (a pixel, or a pair of them in DELTA_FLC) -n times, n = 0 copies nothing.
struct DeltaPacket {
    int skip, n;
    std::uint8_t value;
};
using DeltaLine = std::vector<DeltaPacket>;

// 320 pixels of 7 in repeats, with a copy of nothing put at `place` (its skip 0).
DeltaLine deltaLine(bool pairs, std::size_t place) {
    DeltaLine line = pairs ? DeltaLine{{0, -127, 7}, {0, -33, 7}}
                           : DeltaLine{{0, -127, 7}, {0, -127, 7}, {0, -66, 7}};
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(std::min(place, line.size())),
                {0, 0, 0});
    return line;
}

struct DeltaCase {
    const char* name;
    int line;
    std::size_t place;  // where on the line the copy of nothing stands; past the end: last
};

class ZeroCountDelta : public testing::TestWithParam<std::tuple<DeltaCase, bool, bool>> {};

TEST_P(ZeroCountDelta, CopiesNothingAndTakesNoData) {
    const auto& [c, pairs, large] = GetParam();
    std::vector<DeltaLine> lines(200);
    for (int y = 0; y < 200; ++y)
        if (large) lines[static_cast<std::size_t>(y)] = deltaLine(pairs, 99);
    lines[static_cast<std::size_t>(c.line)] = deltaLine(pairs, c.place);
    if (c.line + 1 < 200) lines[static_cast<std::size_t>(c.line) + 1] = {{3, -2, 9}};

    Build data;
    if (pairs) {
        data.u16(200);
    } else {
        data.u16(0).u16(200);
    }
    std::vector<std::uint8_t> expected(flic::pictureSize, 0xEE);
    for (int y = 0; y < 200; ++y) {
        const DeltaLine& line = lines[static_cast<std::size_t>(y)];
        if (pairs) {
            data.u16(static_cast<unsigned>(line.size()));
        } else {
            data.u8(static_cast<unsigned>(line.size()));
        }
        std::size_t at = static_cast<std::size_t>(y) * 320;
        for (const DeltaPacket& p : line) {
            data.u8(static_cast<unsigned>(p.skip)).u8(static_cast<unsigned>(p.n));
            at += static_cast<std::size_t>(p.skip);
            if (p.n == 0) continue;
            data.u8(p.value);
            if (pairs) data.u8(p.value);
            const int pixels = (pairs ? 2 : 1) * -p.n;
            for (int i = 0; i < pixels; ++i) expected[at++] = p.value;
        }
    }
    ASSERT_EQ(data.bytes.size() >= 512, large)
        << "the decoder copies the picture from 512 bytes on";

    flictest::Canvas canvas;
    EXPECT_EQ(
        flictest::decode(flictest::chunk(pairs ? flic::deltaFlc : flic::deltaFli, data), 1, canvas),
        flic::DecodeResult::Ok);
    EXPECT_EQ(canvas.bytes(), expected);
    EXPECT_TRUE(canvas.guardsIntact());
}

const DeltaCase deltaCases[] = {
    {"at the end of line 0", 0, 99},
    {"first on line 0", 0, 0},
    {"between runs", 50, 1},
    {"at the end of the picture", 199, 99},
};

INSTANTIATE_TEST_SUITE_P(Delta, ZeroCountDelta,
                         testing::Combine(testing::ValuesIn(deltaCases), testing::Bool(),
                                          testing::Bool()),
                         [](const auto& info) {
                             return case_name::fromText(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_flc" : "_fli") +
                                    (std::get<2>(info.param) ? "_large_chunk" : "_small_chunk");
                         });

}  // namespace
