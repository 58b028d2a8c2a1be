// The frame decoder, chunk type by chunk type, from small hand-made frames.
#include <functional>

#include "flic_test_support.h"

namespace {

using namespace flictest;
using flic::DecodeResult;

// One frame and what it must leave behind. The check runs after the decode whatever the result, so
// it can also look at what was drawn before an unknown chunk.
struct ChunkCase {
    const char* name;
    Bytes data;
    // The chunk count handed to the decoder, which may differ from the number of chunks in data.
    std::uint16_t chunks;
    DecodeResult result;
    std::function<void(const Canvas&, const flic::PaletteSink&)> check;
};

// A picture in which no two lines are alike, so a copy shifted by whole lines is noticed. Each
// line starts 65 above the one before (320 * 13 + 1, modulo 256); without the i / 320 term the
// lines would repeat every four.
Bytes fliCopyData() {
    Bytes pixels(flic::pictureSize);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 13 + i / 320);
    return pixels;
}

std::vector<ChunkCase> chunkCases() {
    std::vector<ChunkCase> cases;
    // The first packet skips 2 and sets entry 2, leaving the index at 3. The second skips 1 from
    // there, so its two entries are 4 and 5, not 1 and 2.
    cases.push_back({"COLOR_64 packets skip from the end of the previous packet",
                     chunk(flic::color64, Build()
                                              .u16(2)
                                              .u8(2)
                                              .u8(1)
                                              .u8(10)
                                              .u8(20)
                                              .u8(30)
                                              .u8(1)
                                              .u8(2)
                                              .u8(1)
                                              .u8(2)
                                              .u8(3)
                                              .u8(4)
                                              .u8(5)
                                              .u8(70)),
                     1, DecodeResult::Ok, [](const Canvas&, const flic::PaletteSink& p) {
                         EXPECT_EQ(p.levels[2 * 3 + 0], 10);
                         EXPECT_EQ(p.levels[2 * 3 + 2], 30);
                         EXPECT_EQ(p.levels[3 * 3], 0);  // skipped
                         EXPECT_EQ(p.levels[4 * 3], 1);
                         EXPECT_EQ(p.levels[5 * 3 + 2], 70 & 63);  // the table keeps 6 bits
                     }});
    // The 765 bytes of 255 fill entries 0 to 254 and the last three bytes fill entry 255. Shifting
    // right by 2 turns 255 into 63, and 4, 8, 252 into 1, 2, 63.
    cases.push_back(
        {"COLOR_256 count 0 sets 256 entries, 8-bit levels shifted to 6",
         chunk(flic::color256, Build().u16(1).u8(0).u8(0).repeat(765, 255).u8(4).u8(8).u8(252)), 1,
         DecodeResult::Ok, [](const Canvas&, const flic::PaletteSink& p) {
             EXPECT_EQ(p.levels[0], 63);
             EXPECT_EQ(p.levels[254 * 3 + 2], 63);
             EXPECT_EQ(p.levels[255 * 3 + 0], 1);
             EXPECT_EQ(p.levels[255 * 3 + 1], 2);
             EXPECT_EQ(p.levels[255 * 3 + 2], 63);
         }});
    {
        // 300 packets of one entry each: the index wraps and every packet is processed.
        Build colours;
        // The packet count is a 16-bit word; if only its low byte were used, 44 packets would run
        // and entry 44 would stay unset.
        colours.u16(300);
        // Red and green together hold the packet number in 6-bit levels. Packets 0 and 256 both
        // write red 0 to entry 0, so it is green, 0 or 4, that tells the first round from the
        // second.
        for (int i = 0; i < 300; ++i) colours.u8(0).u8(1).u8(i & 63).u8(i >> 6).u8(0);
        cases.push_back({"COLOR_64 with 300 packets processes them all",
                         chunk(flic::color64, colours), 1, DecodeResult::Ok,
                         [](const Canvas&, const flic::PaletteSink& p) {
                             EXPECT_EQ(p.levels[0 * 3 + 0], 256 & 63);
                             EXPECT_EQ(p.levels[0 * 3 + 1], 256 >> 6);
                             // Packet 299 is the last and lands on entry 299 - 256 = 43.
                             EXPECT_EQ(p.levels[43 * 3 + 0], 299 & 63);
                             EXPECT_EQ(p.levels[43 * 3 + 1], 299 >> 6);
                             EXPECT_EQ(p.levels[44 * 3 + 0], 44);  // from the first round
                         }});
    }
    {
        // Line 0 repeats 127 three times, running on into line 1; line 1 has no packets, so the
        // overflow stays. Line 2: one packet (repeat 2 of 9) and its count of 1 is obeyed: the
        // bytes after it are line 3's count and packet.
        Build run;
        // In BYTE_RUN a positive count repeats the next byte, and a negative one, such as 0xFD for
        // -3, copies that many bytes.
        run.u8(3).u8(127).u8(1).u8(127).u8(1).u8(127).u8(2);
        run.u8(0);
        run.u8(1).u8(2).u8(9);
        run.u8(1).u8(0xFD).u8(4).u8(5).u8(6);  // copy 3
        for (int line = 4; line < 200; ++line) run.u8(0);
        cases.push_back({"BYTE_RUN lines by their packet counts, for 200 lines",
                         chunk(flic::byteRun, run), 1, DecodeResult::Ok,
                         [](const Canvas& c, const flic::PaletteSink&) {
                             EXPECT_EQ(c.at(0, 0), 1);
                             EXPECT_EQ(c.at(253, 0), 1);
                             EXPECT_EQ(c.at(254, 0), 2);
                             EXPECT_EQ(c.at(60, 1), 2);  // 381 pixels: into line 1
                             EXPECT_EQ(c.at(61, 1), 0xEE);
                             EXPECT_EQ(c.at(1, 2), 9);
                             EXPECT_EQ(c.at(2, 2), 0xEE);
                             EXPECT_EQ(c.at(0, 3), 4);
                             EXPECT_EQ(c.at(2, 3), 6);
                             EXPECT_EQ(c.at(0, 4), 0xEE);
                         }});
    }
    cases.push_back({"DELTA_FLI skips, copies and repeats from its first line",
                     chunk(flic::deltaFli, Build()
                                               .u16(10)
                                               .u16(2)
                                               .u8(1)
                                               .u8(5)
                                               .u8(2)
                                               .u8(9)
                                               .u8(8)
                                               .u8(2)
                                               .u8(0)
                                               .u8(0xFD)
                                               .u8(4)
                                               .u8(2)
                                               .u8(1)
                                               .u8(7)),
                     1, DecodeResult::Ok, [](const Canvas& c, const flic::PaletteSink&) {
                         EXPECT_EQ(c.at(4, 10), 0xEE);
                         EXPECT_EQ(c.at(5, 10), 9);
                         EXPECT_EQ(c.at(6, 10), 8);
                         EXPECT_EQ(c.at(7, 10), 0xEE);
                         EXPECT_EQ(c.at(0, 11), 4);
                         EXPECT_EQ(c.at(2, 11), 4);
                         EXPECT_EQ(c.at(3, 11), 0xEE);
                         EXPECT_EQ(c.at(5, 11), 7);  // skip 2 from after the repeat
                         EXPECT_EQ(c.at(5, 9), 0xEE);
                     }});
    cases.push_back({"DELTA_FLC: FFFEh skips two lines, words go low byte first",
                     chunk(flic::deltaFlc, Build()
                                               .u16(2)
                                               .u16(0xFFFE)
                                               .u16(1)
                                               .u8(3)
                                               .u8(1)
                                               .u8(1)
                                               .u8(2)
                                               .u16(1)
                                               .u8(0)
                                               .u8(0xFE)
                                               .u8(5)
                                               .u8(6)),
                     1, DecodeResult::Ok, [](const Canvas& c, const flic::PaletteSink&) {
                         EXPECT_EQ(c.at(3, 0), 0xEE);
                         EXPECT_EQ(c.at(3, 2), 1);
                         EXPECT_EQ(c.at(4, 2), 2);
                         EXPECT_EQ(c.at(5, 2), 0xEE);
                         EXPECT_EQ(c.at(0, 3), 5);
                         EXPECT_EQ(c.at(1, 3), 6);
                         EXPECT_EQ(c.at(2, 3), 5);
                         EXPECT_EQ(c.at(3, 3), 6);
                         EXPECT_EQ(c.at(4, 3), 0xEE);
                     }});
    cases.push_back(
        {"DELTA_FLC: a word with top bits 10 puts its low byte at the last pixel of the line",
         chunk(flic::deltaFlc, Build().u16(1).u16(0xBF40).u16(1).u8(0).u8(1).u8(7).u8(7)), 1,
         DecodeResult::Ok, [](const Canvas& c, const flic::PaletteSink&) {
             EXPECT_EQ(c.at(319, 0), 0x40);
             EXPECT_EQ(c.at(0, 0), 7);
             EXPECT_EQ(c.at(0, 1), 0xEE);
         }});
    // The canvas starts filled with 0xEE, so a pixel the chunk missed would not compare equal to
    // 0.
    cases.push_back({"BLACK clears all 64000 pixels", chunk(flic::black, {}), 1, DecodeResult::Ok,
                     [](const Canvas& c, const flic::PaletteSink&) {
                         EXPECT_EQ(c.bytes(), Bytes(flic::pictureSize, 0));
                     }});
    cases.push_back(
        {"FLI_COPY copies 64000 pixels", chunk(flic::fliCopy, fliCopyData()), 1, DecodeResult::Ok,
         [](const Canvas& c, const flic::PaletteSink&) { EXPECT_EQ(c.bytes(), fliCopyData()); }});
    // The 0 at (100, 100) comes from the black chunk, which shows that the walk got past the
    // PSTAMP data.
    cases.push_back({"PSTAMP before the picture is skipped",
                     join({chunk(flic::pstamp, Build().u16(100).u16(63).u16(15).repeat(40, 3)),
                           chunk(flic::black, {})}),
                     2, DecodeResult::Ok, [](const Canvas& c, const flic::PaletteSink&) {
                         EXPECT_EQ(c.at(100, 100), 0);
                     }});
    // The picture stays black, so the copy chunk after the unknown type was not decoded, while the
    // drawing done before it is kept.
    cases.push_back({"type 25 as the second chunk stops after drawing the first",
                     join({chunk(flic::black, {}), chunk(25, Build().repeat(10, 1)),
                           chunk(flic::fliCopy, fliCopyData())}),
                     3, DecodeResult::UnknownChunk, [](const Canvas& c, const flic::PaletteSink&) {
                         EXPECT_EQ(c.bytes(), Bytes(flic::pictureSize, 0));
                     }});
    // The low 16 bits of 0x00010006 are 6, a bare header, so the black chunk comes next. Taken
    // whole, the size would point past the data and pixel 0 would keep 0xEE.
    cases.push_back({"the next chunk is found by the low 16 bits of the size",
                     join({chunk(flic::pstamp, {}, 0x00010006), chunk(flic::black, {})}), 2,
                     DecodeResult::Ok,
                     [](const Canvas& c, const flic::PaletteSink&) { EXPECT_EQ(c.at(0, 0), 0); }});
    // The black chunk is present and intact but lies beyond the count of 1, so the canvas keeps
    // its fill.
    cases.push_back(
        {"exactly as many chunks as the record gives",
         join({chunk(flic::pstamp, {}), chunk(flic::black, {})}), 1, DecodeResult::Ok,
         [](const Canvas& c, const flic::PaletteSink&) { EXPECT_EQ(c.at(0, 0), 0xEE); }});
    return cases;
}

TEST(DecodeFrame, ChunkTypes) {
    for (const ChunkCase& c : chunkCases()) {
        SCOPED_TRACE(c.name);
        // A new canvas and sink for each case, because the checks rely on untouched pixels being
        // 0xEE and unset levels being 0.
        Canvas canvas;
        flic::PaletteSink colours;
        EXPECT_EQ(decode(c.data, c.chunks, canvas, &colours), c.result);
        c.check(canvas, colours);
        EXPECT_TRUE(canvas.guardsIntact());
    }
}

TEST(DecodeFrame, ColourChunksArePassedOverWithoutASink) {
    // The first chunk carries a full table, 256 entries of three levels, as its count byte is 0.
    // The black chunk at the end proves that both colour chunks were stepped over at their right
    // length.
    const Bytes data = join({chunk(flic::color64, Build().u16(1).u8(0).u8(0).repeat(768, 9)),
                             chunk(flic::color256, Build().u16(1).u8(0).u8(1).repeat(3, 9)),
                             chunk(flic::black, {})});
    Canvas canvas;
    EXPECT_EQ(decode(data, 3, canvas, nullptr), DecodeResult::Ok);
    EXPECT_EQ(canvas.at(5, 5), 0);
}

TEST(DecodeFrame, ColourChunkQueriesWalkEveryChunk) {
    const Bytes pstampBlack = join({chunk(flic::pstamp, {}), chunk(flic::black, {})});
    // A colour chunk with no packets still counts as one: the queries go by the chunk type, not by
    // what the chunk would set.
    const Bytes thenColour = join({pstampBlack, chunk(flic::color256, Build().u16(0))});
    EXPECT_FALSE(flic::hasColourChunk(pstampBlack, 2));
    EXPECT_TRUE(flic::hasColourChunk(thenColour, 3));
    EXPECT_FALSE(flic::hasColourChunk(thenColour, 2));  // the third chunk is not counted in
    EXPECT_TRUE(flic::hasColourChunk(chunk(flic::color64, Build().u16(0)), 1));
    EXPECT_EQ(flic::chunkTypes(thenColour, 3),
              (std::vector<std::uint16_t>{flic::pstamp, flic::black, flic::color256}));
    EXPECT_STREQ(flic::chunkName(flic::byteRun), "BYTE_RUN");
    // An unknown type gives an empty string, not a null pointer, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(flic::chunkName(25), "");
}

TEST(PaletteSink, AdvancesAfterEachTripleAndWraps) {
    flic::PaletteSink sink;
    sink.setIndex(255);
    // Entry 255 takes 1, 2, 3 at levels 765 to 767. The index then wraps to entry 0, which gets 4
    // and 5 and is left waiting for its blue level.
    for (std::uint8_t v : {1, 2, 3, 4, 5}) sink.writeLevel(v);
    EXPECT_EQ(sink.levels[765], 1);
    EXPECT_EQ(sink.levels[767], 3);
    EXPECT_EQ(sink.levels[0], 4);
    EXPECT_EQ(sink.levels[1], 5);
    sink.setIndex(7);  // a new index starts at red again
    sink.writeLevel(200);
    // Entry 7 starts at level 7 * 3 = 21. The unfinished triple must be dropped, or this level
    // would go to blue instead of red; 200 is cut to 6 bits, which is 8.
    EXPECT_EQ(sink.levels[21], 200 & 63);
}

}  // namespace
