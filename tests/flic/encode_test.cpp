// The encoder: round trips through the decoder, the chunks it chooses, and how small they are.
#include <algorithm>
#include <functional>

#include "flic_test_support.h"

namespace {

using namespace flictest;
using flic::Format;

flic::ConstPicture view(const flic::Frame& frame) {
    return flic::ConstPicture(frame.pixels.data(), flic::pictureSize);
}

// The delta chunk of `format` from `before` to `after`.
Bytes encodeDelta(Format format, const flic::Frame& before, const flic::Frame& after) {
    return format == Format::Fli ? flic::encodeDeltaFli(view(before), view(after))
                                 : flic::encodeDeltaFlc(view(before), view(after));
}

// A canvas showing `before`, for a delta to be decoded onto.
void show(Canvas& canvas, const flic::Frame& before) {
    std::copy(before.pixels.begin(), before.pixels.end(), canvas.pixels());
}

// Decodes every frame of a pass (the ring frame too) and compares it with the input, index for
// index; the ring frame must show frame 1 again.
void expectRoundTrip(const std::vector<flic::Frame>& frames, Format format) {
    const Bytes bytes = flic::encode(frames, format, 9);
    const PassResult pass = decodePass(bytes);
    ASSERT_EQ(pass.end, flic::PassEnd::Complete);
    // A file of one frame is frame 1 alone; it still holds a ring frame, an empty record.
    const std::size_t shown = frames.size() == 1 ? 1 : frames.size() + 1;
    ASSERT_EQ(pass.frames.size(), shown);
    if (frames.size() == 1) {
        EXPECT_EQ(bytes.size(), 128 + pass.frames[0].recordSize + 16);
    }
    for (std::size_t i = 0; i < shown; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const flic::Frame& expected = frames[i % frames.size()];
        EXPECT_EQ(pass.frames[i].pixels, expected.pixels);
        EXPECT_EQ(pass.frames[i].palette, expected.palette);
        EXPECT_EQ(pass.frames[i].recordSize % 2, 0u);
    }
}

struct Sequence {
    const char* name;
    std::vector<flic::Frame> frames;
};

std::vector<Sequence> sequences() {
    std::vector<flic::Frame> noise(2, solidFrame(0));
    std::mt19937 random(77);
    for (auto& p : noise[0].pixels) p = static_cast<std::uint8_t>(random());
    for (auto& p : noise[1].pixels) p = static_cast<std::uint8_t>(random());
    std::vector<flic::Frame> blackAgain = {solidFrame(9), solidFrame(0), solidFrame(0)};
    blackAgain[2].palette[5] = 1;  // a frame that changes only colours
    return {{"busy", busySequence(8, 5)},
            {"quiet", quietSequence(12)},
            {"noise", noise},
            {"black and colours only", blackAgain},
            {"one frame", {solidFrame(4)}}};
}

TEST(Encode, RoundTrips) {
    for (const Sequence& s : sequences()) {
        for (Format format : {Format::Fli, Format::Flc}) {
            SCOPED_TRACE(std::string(s.name) + (format == Format::Fli ? " FLI" : " FLC"));
            expectRoundTrip(s.frames, format);
        }
    }
}

TEST(Encode, HeaderFields) {
    const auto frames = quietSequence(3);
    for (Format format : {Format::Fli, Format::Flc}) {
        const Bytes bytes = flic::encode(frames, format, 0x1234);
        flic::MemorySource source(bytes);
        const auto header = flic::readHeader(source);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->size, bytes.size());
        EXPECT_EQ(header->isFlc(), format == Format::Flc);
        EXPECT_EQ(header->frames, 3);
        EXPECT_EQ(header->width, 320);
        EXPECT_EQ(header->height, 200);
        EXPECT_EQ(header->depth, 8);
        EXPECT_EQ(header->speed, 0x1234);
        if (format == Format::Flc) {
            const auto u32 = [&](std::size_t at) {
                return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 |
                                                  bytes[at + 2] << 16 | bytes[at + 3] << 24);
            };
            EXPECT_EQ(u32(16), 0x1234u);
            EXPECT_EQ(u32(80), 128u);
            EXPECT_EQ(u32(84), 128 + u32(128));
        } else {
            EXPECT_EQ(bytes[18], 0);
        }
    }
}

TEST(Encode, ChunksChosenPerFrame) {
    const auto quiet = quietSequence(6);
    struct Case {
        Format format;
        std::vector<std::vector<std::uint16_t>> types;
    };
    // Frame 1: colours and BYTE_RUN; then deltas, colours where the band cycles (frame 4), a
    // frame equal to the one before (frame 5) is an empty record; the ring frame goes back to
    // frame 1's colours. The small sprite's odd-sized edges make the byte-wise delta the
    // smaller one in the FLC file too.
    const Case cases[] = {
        {Format::Fli, {{11, 15}, {12}, {12}, {11, 12}, {}, {12}, {11, 12}}},
        {Format::Flc, {{4, 15}, {12}, {12}, {4, 12}, {}, {12}, {4, 12}}},
    };
    for (const Case& c : cases) {
        const PassResult pass = decodePass(flic::encode(quiet, c.format, 5));
        ASSERT_EQ(pass.frames.size(), c.types.size());
        for (std::size_t i = 0; i < c.types.size(); ++i)
            EXPECT_EQ(pass.frames[i].types, c.types[i]) << i;
        EXPECT_EQ(pass.frames[4].recordSize, 16u);
        for (std::size_t i = 1; i < pass.frames.size(); ++i)
            EXPECT_LT(pass.frames[i].recordSize, 1300u) << i;
    }
    // Noise after noise: a full copy is the smallest; a black picture after it is BLACK.
    std::vector<flic::Frame> frames(3, solidFrame(0));
    std::mt19937 random(3);
    for (int f = 0; f < 2; ++f)
        for (auto& p : frames[f].pixels) p = static_cast<std::uint8_t>(random());
    for (Format format : {Format::Fli, Format::Flc}) {
        const PassResult pass = decodePass(flic::encode(frames, format, 5));
        const std::uint16_t colours = format == Format::Fli ? 11 : 4;
        EXPECT_EQ(pass.frames[0].types, (std::vector<std::uint16_t>{colours, 16}));
        EXPECT_EQ(pass.frames[1].types, (std::vector<std::uint16_t>{16}));
        EXPECT_EQ(pass.frames[2].types, (std::vector<std::uint16_t>{13}));
        EXPECT_LT(pass.frames[0].recordSize, 65534u + 16);
    }
}

// The chunk types of every frame of a pass, and the pass itself must give the frames back.
std::vector<std::vector<std::uint16_t>> typesOfRoundTrip(const std::vector<flic::Frame>& frames,
                                                         Format format) {
    const PassResult pass = decodePass(flic::encode(frames, format, 5));
    std::vector<std::vector<std::uint16_t>> types;
    EXPECT_EQ(pass.end, flic::PassEnd::Complete);
    for (std::size_t i = 0; i < pass.frames.size(); ++i) {
        EXPECT_EQ(pass.frames[i].pixels, frames[i % frames.size()].pixels) << i;
        types.push_back(pass.frames[i].types);
    }
    return types;
}

// In FLC files each frame takes the smaller of the two deltas; FLI files know only DELTA_FLI.
TEST(Encode, FlcFramesTakeTheSmallerDelta) {
    flic::Frame before = solidFrame(0);
    for (int i = 0; i < 64000; ++i) before.pixels[i] = static_cast<std::uint8_t>(i / 320);
    struct Case {
        const char* name;
        std::function<void(flic::Frame&)> change;
        std::uint16_t flcDelta;
    };
    const Case cases[] = {
        // Single pixels: a word each, and a packet count word per line, make DELTA_FLC larger.
        {"scattered pixels",
         [](flic::Frame& f) {
             for (int y = 10; y < 190; y += 3)
                 for (int x = 1; x < 320; x += 9) f.pixels[y * 320 + x] ^= 0x80;
         },
         flic::deltaFli},
        // A two-pixel pattern repeats as words, not as bytes.
        {"stripes of two colours",
         [](flic::Frame& f) {
             for (int y = 20; y < 180; ++y)
                 for (int x = 0; x < 320; ++x) f.pixels[y * 320 + x] = x % 2 ? 200 : 201;
         },
         flic::deltaFlc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flic::Frame after = before;
        c.change(after);
        const std::size_t fli = encodeDelta(Format::Fli, before, after).size();
        const std::size_t flc = encodeDelta(Format::Flc, before, after).size();
        EXPECT_EQ(c.flcDelta == flic::deltaFli, fli < flc) << fli << " " << flc;
        const PassResult pass =
            decodePass(flic::encode(std::vector<flic::Frame>{before, after}, Format::Flc, 5));
        ASSERT_EQ(pass.frames.size(), 3u);
        EXPECT_EQ(pass.frames[1].types, (std::vector<std::uint16_t>{c.flcDelta}));
        EXPECT_EQ(pass.frames[1].recordSize, 16 + std::min(fli, flc));
        EXPECT_EQ(pass.frames[1].pixels, after.pixels);
        for (const auto& types : typesOfRoundTrip({before, after}, Format::Fli))
            EXPECT_EQ(std::count(types.begin(), types.end(), flic::deltaFlc), 0);
    }
}

// An all-zero picture is BLACK, frame 1 included, in both formats.
TEST(Encode, BlackFrames) {
    flic::Frame black = solidFrame(0), lit = solidFrame(0);
    fillRect(lit, 100, 50, 60, 40, 7);
    for (Format format : {Format::Fli, Format::Flc}) {
        SCOPED_TRACE(format == Format::Fli ? "FLI" : "FLC");
        const std::uint16_t colours = format == Format::Fli ? flic::color64 : flic::color256;
        const std::uint16_t delta = flic::deltaFli;  // a filled rectangle: no pairs to repeat
        const auto types = typesOfRoundTrip({black, lit, black, black}, format);
        const std::vector<std::vector<std::uint16_t>> expected = {
            {colours, flic::black}, {delta}, {flic::black}, {}, {}};
        EXPECT_EQ(types, expected);
    }
}

// FLC files keep 8-bit levels (COLOR_256); FLI files 6-bit ones (COLOR_64). The player's
// colour table gets 6 bits either way.
TEST(Encode, EightBitLevelsSurviveAnFlcRoundTrip) {
    std::vector<flic::Frame> frames(3, solidFrame(5));
    for (int i = 0; i < 768; ++i) frames[0].palette[i] = static_cast<std::uint8_t>(i * 37 + i / 3);
    for (auto& frame : frames) frame.eightBit = true;
    frames[1].palette = frames[0].palette;
    frames[1].palette[5 * 3 + 1] ^= 1;  // only a low bit: the 6-bit levels do not change
    frames[2].palette = frames[1].palette;
    frames[2].palette[9 * 3] ^= 0x40;
    const auto sixBit = [](const std::array<std::uint8_t, 768>& levels) {
        std::array<std::uint8_t, 768> six{};
        for (int i = 0; i < 768; ++i) six[i] = levels[i] >> 2;
        return six;
    };
    for (Format format : {Format::Fli, Format::Flc}) {
        SCOPED_TRACE(format == Format::Fli ? "FLI" : "FLC");
        const Bytes bytes = flic::encode(frames, format, 5);
        flic::MemorySource source(bytes);
        const auto header = flic::readHeader(source);
        ASSERT_TRUE(header);
        Bytes buffer(flic::frameBufferSize + 1);
        flic::FilePalette file;
        flic::PaletteSink table;
        std::vector<std::vector<std::uint16_t>> types;
        std::size_t n = 0;
        flic::walkPass(source, *header, buffer, nullptr, nullptr, [&](const flic::PassFrame& f) {
            file.apply(f.data, f.record->chunks);
            Canvas canvas;
            decode(Bytes(f.data.begin(), f.data.end()), f.record->chunks, canvas, &table);
            types.push_back(flic::chunkTypes(f.data, f.record->chunks));
            const auto& given = frames[n++ % frames.size()].palette;
            EXPECT_EQ(table.levels, sixBit(given)) << n;
            if (format == Format::Flc) {
                EXPECT_EQ(file.levels, given) << n;
            } else {
                for (int i = 0; i < 768; ++i) {
                    const int v = given[i] >> 2;
                    ASSERT_EQ(file.levels[i], v << 2 | v >> 4) << n << " level " << i;
                }
            }
        });
        ASSERT_EQ(types.size(), 4u);
        const std::uint16_t colours = format == Format::Fli ? flic::color64 : flic::color256;
        // A change of the low bits only is a colour change in the FLC file alone.
        EXPECT_EQ(types[1], format == Format::Flc ? std::vector<std::uint16_t>{colours}
                                                  : std::vector<std::uint16_t>{});
        EXPECT_EQ(types[2], (std::vector<std::uint16_t>{colours}));
        EXPECT_EQ(types[3], (std::vector<std::uint16_t>{colours}));
    }
}

TEST(Encode, ColourChunksCoverOnlyTheChangedRuns) {
    std::array<std::uint8_t, 768> before{}, after{};
    for (int i = 0; i < 768; ++i) before[i] = after[i] = static_cast<std::uint8_t>(i % 64);
    after[5 * 3] ^= 1;      // entry 5
    after[7 * 3 + 2] ^= 1;  // entries 7..9
    after[8 * 3] ^= 1;
    after[9 * 3 + 1] ^= 1;
    after[255 * 3] ^= 1;  // entry 255
    const Bytes fli = flic::encodeColours(after, &before, Format::Fli);
    // 6 header + 2 count + (2 + 3) + (2 + 9) + (2 + 3) = 29, padded to 30.
    ASSERT_EQ(fli.size(), 30u);
    EXPECT_EQ(fli[6], 3);
    EXPECT_EQ(Bytes(fli.begin() + 8, fli.begin() + 10), (Bytes{5, 1}));
    EXPECT_EQ(Bytes(fli.begin() + 13, fli.begin() + 15), (Bytes{1, 3}));  // skip from entry 6
    EXPECT_EQ(Bytes(fli.begin() + 24, fli.begin() + 26), (Bytes{245, 1}));
    EXPECT_TRUE(flic::encodeColours(after, &after, Format::Fli).empty());
    const Bytes all = flic::encodeColours(after, nullptr, Format::Flc);
    ASSERT_EQ(all.size(), 6u + 2 + 2 + 768);
    EXPECT_EQ(all[9], 0);  // a count of 256 is written as 0
    EXPECT_EQ(all[10], (after[0] << 2) | (after[0] >> 4));
    flic::PaletteSink sink;
    Canvas canvas;
    decode(all, 1, canvas, &sink);
    EXPECT_EQ(sink.levels, after);
}

// Pairs of pictures that meet the corners of the delta coders: each is encoded as a delta,
// decoded onto the first picture, and must give the second one back.
struct Corner {
    const char* name;
    std::function<void(flic::Frame&)> change;
    std::size_t fliLimit, flcLimit;  // largest acceptable chunk sizes
};

std::vector<Corner> corners() {
    return {
        {"one pixel, last of the picture", [](flic::Frame& f) { f.pixels[63999] ^= 1; }, 16, 18},
        {"one pixel at an odd column", [](flic::Frame& f) { f.pixels[100 * 320 + 77] ^= 1; }, 14,
         18},
        {"one pixel at column 0", [](flic::Frame& f) { f.pixels[0] ^= 1; }, 14, 16},
        {"changes beyond a skip of 255", [](flic::Frame& f) { f.pixels[50 * 320 + 300] ^= 1; }, 16,
         20},
        {"columns 1 and 318",
         [](flic::Frame& f) {
             f.pixels[320 + 1] ^= 1;
             f.pixels[320 + 318] ^= 1;
         },
         20, 24},
        {"a full line of one colour", [](flic::Frame& f) { fillRect(f, 0, 7, 320, 1, 99); }, 20,
         24},
        {"every line, full width", [](flic::Frame& f) { fillRect(f, 0, 0, 320, 200, 99); }, 4006,
         4006},
        {"every other pixel",
         [](flic::Frame& f) {
             for (int x = 0; x < 320; x += 2) f.pixels[9 * 320 + x] ^= 3;
         },
         340, 340},
        {"every third pixel",
         [](flic::Frame& f) {
             for (int x = 1; x < 320; x += 3) f.pixels[9 * 320 + x] ^= 3;
         },
         340, 340},
        {"runs across the packet limits",
         [](flic::Frame& f) {
             fillRect(f, 3, 20, 300, 2, 5);
             fillRect(f, 130, 20, 1, 1, 6);
         },
         40, 60},
        {"first and last lines",
         [](flic::Frame& f) {
             f.pixels[5] ^= 1;
             f.pixels[199 * 320 + 5] ^= 1;
         },
         220, 30},
        {"noise on one line",
         [](flic::Frame& f) {
             std::mt19937 r(1);
             for (int x = 0; x < 320; ++x) f.pixels[3 * 320 + x] = r();
         },
         340, 340},
    };
}

TEST(Encode, DeltaCorners) {
    flic::Frame before = solidFrame(0);
    for (int i = 0; i < 64000; ++i)
        before.pixels[i] = static_cast<std::uint8_t>((i % 320) / 40 + i / 3200);
    for (const Corner& corner : corners()) {
        SCOPED_TRACE(corner.name);
        flic::Frame after = before;
        corner.change(after);
        for (Format format : {Format::Fli, Format::Flc}) {
            const Bytes delta = encodeDelta(format, before, after);
            Canvas canvas;
            show(canvas, before);
            EXPECT_EQ(decode(delta, 1, canvas), flic::DecodeResult::Ok);
            EXPECT_EQ(canvas.bytes(), after.pixels) << (format == Format::Fli ? "FLI" : "FLC");
            EXPECT_LE(delta.size(), format == Format::Fli ? corner.fliLimit : corner.flcLimit)
                << (format == Format::Fli ? "FLI" : "FLC");
            EXPECT_EQ(delta.size() % 2, 0u);
        }
    }
    EXPECT_TRUE(flic::encodeDeltaFli(view(before), view(before)).empty());
    EXPECT_TRUE(flic::encodeDeltaFlc(view(before), view(before)).empty());
}

// Lines whose best layout has many packets: every line must still decode (the DELTA_FLI packet
// count is a byte).
TEST(Encode, ManyPacketsPerLine) {
    std::mt19937 random(11);
    for (int round = 0; round < 8; ++round) {
        flic::Frame before = solidFrame(0), after = solidFrame(0);
        for (int i = 0; i < 64000; ++i)
            before.pixels[i] = after.pixels[i] = static_cast<std::uint8_t>(random() % 3);
        const int spacing = 2 + round % 4;
        for (int i = 90 * 320 + round / 4; i < 110 * 320; i += spacing)
            after.pixels[i] = static_cast<std::uint8_t>(random() % 4 + 3);
        for (Format format : {Format::Fli, Format::Flc}) {
            const Bytes delta = encodeDelta(format, before, after);
            Canvas canvas;
            show(canvas, before);
            decode(delta, 1, canvas);
            ASSERT_EQ(canvas.bytes(), after.pixels) << round;
        }
        const Bytes run = flic::encodeByteRun(view(after));
        Canvas canvas;
        decode(run, 1, canvas);
        ASSERT_EQ(canvas.bytes(), after.pixels) << round;
        EXPECT_LE(run.size(), flic::encodeFliCopy(view(after)).size() + 200 * 4);
    }
}

TEST(Encode, ByteRunSizes) {
    EXPECT_EQ(flic::encodeByteRun(view(solidFrame(7))).size(), 6u + 200 * 7);
    flic::Frame stripes = solidFrame(0);
    for (int i = 0; i < 64000; ++i) stripes.pixels[i] = static_cast<std::uint8_t>((i % 320) / 64);
    // Five runs of 64 per line: a repeat packet each.
    EXPECT_EQ(flic::encodeByteRun(view(stripes)).size(), 6u + 200 * 11);
    EXPECT_EQ(flic::encodeBlack(), (Bytes{6, 0, 0, 0, 13, 0}));
    EXPECT_EQ(flic::encodeFliCopy(view(stripes)).size(), 64006u);
}

TEST(Encode, RefusesBadInput) {
    EXPECT_THROW(flic::encode({}, Format::Fli, 5), std::invalid_argument);
    flic::Frame small = solidFrame(0);
    small.pixels.resize(1000);
    EXPECT_THROW(flic::encode(std::vector<flic::Frame>{small}, Format::Flc, 5),
                 std::invalid_argument);
}

}  // namespace
