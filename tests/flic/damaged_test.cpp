// Damaged frames: every run of data and every write is bounded, and the decoder always ends.
#include "flic_test_support.h"

namespace {

using namespace flictest;
using flic::DecodeResult;

struct DamagedCase {
    const char* name;
    Bytes data;
    std::uint16_t chunks;
    // Pixels the clipped chunk still drew, and one it did not reach.
    std::size_t drawn;
    std::uint8_t drawnValue;
    // Equal to drawn when a case has a single pixel to check; otherwise this pixel must still hold
    // the canvas fill, 0xEE.
    std::size_t untouched;
};

// A black chunk placed after the damaged one is a tell-tale: had the decoder gone on to it, the
// pixels expected to keep their value would be 0.
std::vector<DamagedCase> damagedCases() {
    const Bytes black = chunk(flic::black, {});
    std::vector<DamagedCase> cases;
    // Chunks read on into what follows them, as far as the frame's data goes; these end it.
    cases.push_back(
        {"run-length data ends inside a line",
         chunk(flic::byteRun, Build().u8(1).u8(100).u8(3).u8(2).u8(0xF0).u8(1).u8(2), 400), 2, 321,
         2, 322});
    // 0x80 asks for a copy of 128 bytes but only three are left, so pixels 0 to 2 are drawn and
    // pixel 3 is not.
    cases.push_back({"a copy packet runs past the data",
                     chunk(flic::byteRun, Build().u8(1).u8(0x80).u8(4).u8(4).u8(4)), 1, 2, 4, 3});
    cases.push_back(
        {"FLI_COPY with a short chunk", chunk(flic::fliCopy, Bytes(1000, 6)), 2, 999, 6, 1000});
    // DELTA_FLI from line 199: skip 255, repeat 128 runs past pixel 63999; the rest is skipped.
    cases.push_back(
        {"DELTA_FLI leaves the picture",
         join({chunk(flic::deltaFli,
                     Build().u16(199).u16(1).u8(2).u8(255).u8(0x80).u8(5).u8(0).u8(0x80).u8(5)),
               black}),
         2, 63999, 5, 199 * 320 + 254});
    cases.push_back(
        {"DELTA_FLI starts far below the picture",
         join({chunk(flic::deltaFli, Build().u16(0xFFFF).u16(3).u8(1).u8(0).u8(1).u8(5)), black}),
         2, 0, 0xEE, 0});
    // Read as signed, 0xC000 skips 16384 lines, so the packet that follows has no line of the
    // picture to draw on.
    cases.push_back(
        {"DELTA_FLC skips past the picture",
         join({chunk(flic::deltaFlc, Build().u16(1).u16(0xC000).u16(1).u8(0).u8(1).u8(5).u8(5)),
               black}),
         2, 0, 0xEE, 0});
    cases.push_back({"DELTA_FLC word pair across the end of the picture",
                     join({chunk(flic::deltaFlc,
                                 Build().u16(1).u16(0xFF39).u16(1).u8(255).u8(0xC0).u8(7).u8(8)),
                           black}),
                     2, 63998, 8, 199 * 320 + 254});
    // A size of 0 would leave the walk on the same chunk for all 65535 counts, so the frame ends
    // before this chunk is drawn.
    cases.push_back({"a zero chunk size ends the frame", join({chunk(flic::black, {}, 0), black}),
                     0xFFFF, 0, 0xEE, 0});
    cases.push_back({"a chunk size below the header's ends the frame", chunk(flic::black, {}, 5), 3,
                     0, 0xEE, 0});
    cases.push_back({"a huge chunk size: the chunk is decoded, then the frame ends",
                     join({chunk(flic::byteRun, Build().u8(1).u8(2).u8(1), 0xFFFFFFFF), black}), 2,
                     1, 1, 2});
    cases.push_back(
        {"a chunk count beyond the data", Build().add(black).repeat(3, 0), 500, 0, 0, 0});
    cases.push_back({"a chunk header cut short", Build().u32(100).u8(15), 1, 0, 0xEE, 0});
    // The count byte 0 asks for 256 entries, so reading the levels also uses up the bytes of the
    // black chunk.
    cases.push_back({"colour packets run past the data",
                     join({chunk(flic::color64, Build().u16(0xFFFF).u8(0).u8(0).u8(1)), black}), 2,
                     0, 0xEE, 0});
    cases.push_back({"DELTA_FLC line count beyond the data",
                     chunk(flic::deltaFlc, Build().u16(0xFFFF).u16(0xFFFF)), 1, 0, 0xEE, 0});
    return cases;
}

TEST(DamagedFrames, ClippedAndTheRestOfTheFrameSkipped) {
    for (const DamagedCase& c : damagedCases()) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        flic::PaletteSink colours;
        // Damage is not reported to the caller: a clipped frame still gives Ok.
        EXPECT_EQ(decode(c.data, c.chunks, canvas, &colours), DecodeResult::Ok);
        EXPECT_EQ(canvas.at(c.drawn), c.drawnValue);
        if (c.untouched != c.drawn) {
            EXPECT_EQ(canvas.at(c.untouched), 0xEE);
        }
        EXPECT_TRUE(canvas.guardsIntact());
    }
}

// Random bytes shaped like chunks of every type, decoded over and over: the guards stay and
// every call returns.
TEST(DamagedFrames, RandomChunksStayInBounds) {
    // The fixed seed gives the same chunks on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    // The decoder rejects type 25, so a round may stop early; the result of decode is therefore
    // not checked.
    const std::uint16_t types[] = {4, 7, 11, 12, 13, 15, 16, 18, 25};
    Canvas canvas;
    flic::PaletteSink colours;
    for (int round = 0; round < 1500; ++round) {
        Build data;
        const int chunks = random() % 4 + 1;
        for (int c = 0; c < chunks; ++c) {
            const std::size_t length = random() % (round % 10 == 0 ? 70000 : 600);
            // About one size in three is random, which sends the walk into the middle of chunk
            // data or past its end.
            data.u32(random() % 3 == 0 ? random() : static_cast<std::uint32_t>(length + 6))
                .u16(types[random() % 9]);
            for (std::size_t i = 0; i < length; ++i)
                data.u8(random() % 5 == 0 ? 0x80 | random() : random());
        }
        decode(data, static_cast<std::uint16_t>(random() % 6), canvas, &colours);
        // The queries walk the chunks on their own, so they too must stop at the end of the data
        // when the count is far too high.
        flic::hasColourChunk(data.bytes, 0xFFFF);
        flic::chunkTypes(data.bytes, 0xFFFF);
    }
    EXPECT_TRUE(canvas.guardsIntact());
}

}  // namespace
