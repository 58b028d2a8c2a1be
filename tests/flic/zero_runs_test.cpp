// BYTE_RUN packets whose count is 0: a repeat of no bytes that still holds its value byte,
// wherever it stands on a line (first, last, at the very end of the picture), decoded the
// packet-by-packet way (a small chunk) and the block-wise way (a chunk long enough for it).
#include <gtest/gtest.h>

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
    const auto& [c, blockWise] = GetParam();
    // Lines: c.packets on c.line, then five pixels of 9 on the next line if there is one;
    // block-wise, every other line is full of 5s so the chunk is long enough for the blocks.
    std::vector<Line> lines(200);
    for (int y = 0; y < 200; ++y)
        if (blockWise) lines[static_cast<std::size_t>(y)] = {{127, 5}, {127, 5}, {66, 5}};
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
    ASSERT_EQ(data.bytes.size() >= 512, blockWise) << "the chunk would take the other way";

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
                                    (std::get<1>(info.param) ? "_block_wise" : "_packet_by_packet");
                         });

}  // namespace
