// Frames of sizes other than 320x200: the DELTA_FLC word kinds at odd and even widths, and
// `flic frames` on files of several sizes from a writer of the test's own.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "../support/test_pc.h"
#include "flic_test_support.h"
#include "image/indexed_png.h"

namespace {

using namespace flictest;
using flic::DecodeResult;

// ---------------------------------------------------------------------------------------------
// DELTA_FLC words

struct WordCase {
    std::string name;
    std::uint16_t width;
    Bytes data;  // the chunk's data
    // (x, y, value) of pixels that must hold a value; the rest keep the fill 0xEE.
    std::vector<std::array<int, 3>> drawn;
};

std::vector<WordCase> wordCases() {
    std::vector<WordCase> cases;
    for (const std::uint16_t width : {std::uint16_t{7}, std::uint16_t{8}}) {
        const std::string w = std::to_string(width);
        const int last = width - 1;
        // 00: a packet count; one packet of a skip of 1 and two words copied.
        cases.push_back({"packet_count_width" + w,
                         width,
                         Build().u16(1).u16(1).u8(1).u8(2).u8(1).u8(2).u8(3).u8(4),
                         {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}}});
        // 11: FFFDh skips three lines, then a repeated word.
        cases.push_back({"line_skip_width" + w,
                         width,
                         Build().u16(1).u16(0xFFFD).u16(1).u8(0).u8(0xFE).u8(5).u8(6),
                         {{0, 3, 5}, {1, 3, 6}, {2, 3, 5}, {3, 3, 6}}});
        // 10: the low byte goes to the line's last pixel; the packet count follows.
        cases.push_back({"last_pixel_width" + w,
                         width,
                         Build().u16(1).u16(0x8042).u16(1).u8(0).u8(1).u8(8).u8(9),
                         {{last, 0, 0x42}, {0, 0, 8}, {1, 0, 9}}});
        // All three on one line after a skip, and the line after it with a last pixel only.
        cases.push_back(
            {"skip_last_pixel_packets_width" + w,
             width,
             Build().u16(2).u16(0xFFFF).u16(0x8011).u16(1).u8(2).u8(1).u8(3).u8(4).u16(0x8022).u16(
                 0),
             {{last, 1, 0x11}, {2, 1, 3}, {3, 1, 4}, {last, 2, 0x22}}});
    }
    return cases;
}

class DeltaFlcWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(DeltaFlcWords, DrawWhatTheyStandFor) {
    const WordCase& c = GetParam();
    const flic::Size size{c.width, 5};
    // Guard bytes past the picture must stay as they are.
    Bytes picture(size.pixels() + 64, 0xEE);
    ASSERT_EQ(flic::decodeFrame(chunk(flic::deltaFlc, c.data), 1, picture, size, nullptr),
              DecodeResult::Ok);
    Bytes expected(size.pixels() + 64, 0xEE);
    for (const auto& [x, y, value] : c.drawn)
        expected[static_cast<std::size_t>(y) * c.width + x] = static_cast<std::uint8_t>(value);
    EXPECT_EQ(picture, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DeltaFlcWords, ::testing::ValuesIn(wordCases()),
                         [](const auto& info) { return info.param.name; });

// Damaged chunks at other sizes, small ones above all (where a whole block would not fit the
// picture), stay inside the picture and the data.
TEST(OtherSizes, DamagedChunksStayInsideThePicture) {
    std::mt19937 random(3);
    const std::uint16_t types[] = {flic::byteRun, flic::deltaFli, flic::deltaFlc,
                                   flic::fliCopy, flic::black,    flic::color256};
    for (const flic::Size size : {flic::Size{1, 1}, flic::Size{3, 2}, flic::Size{7, 5},
                                  flic::Size{321, 3}, flic::Size{640, 4}, flic::Size{17, 300}}) {
        constexpr std::size_t guard = 1024;
        for (int round = 0; round < 300; ++round) {
            Bytes data(random() % (round % 10 == 0 ? 3000 : 200));
            for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
            // Small counts and skips now and then, so that packets land inside the picture.
            for (std::size_t i = 0; i < data.size(); i += 1 + random() % 3) data[i] %= 8;
            Bytes memory(guard + size.pixels() + guard, 0xA5);
            const std::span<std::uint8_t> picture(memory.data() + guard, size.pixels());
            flic::PaletteSink colours;
            flic::decodeFrame(chunk(types[round % 6], data), 1, picture, size, &colours);
            ASSERT_TRUE(std::all_of(memory.begin(), memory.begin() + guard,
                                    [](std::uint8_t b) { return b == 0xA5; }));
            ASSERT_TRUE(std::all_of(memory.end() - guard, memory.end(),
                                    [](std::uint8_t b) { return b == 0xA5; }));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// `flic frames` at the file's size

// Pictures as the test makes them: runs of nine equal pixels, and changes in later frames at
// the first, the middle and the last pixel of some lines.
struct Pictures {
    flic::Size size;
    std::vector<Bytes> frames;
};

Pictures picturesOf(flic::Size size) {
    Pictures p{size, {}};
    Bytes first(size.pixels());
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            first[std::size_t{size.width} * y + x] =
                static_cast<std::uint8_t>((x / 9 * 31 + y * 17) % 250 + 1);
    p.frames.push_back(first);
    for (int k = 1; k <= 2; ++k) {
        Bytes next = p.frames.back();
        for (int y = k - 1; y < size.height; y += 3)
            for (const int x : {0, size.width / 2, size.width - 1}) {
                // A DELTA_FLI line reaches no further than 255 skips of 255.
                if (k == 1 && x > 255 * 255) continue;
                next[std::size_t{size.width} * y + x] =
                    static_cast<std::uint8_t>(200 + k * 20 + y % 7);
            }
        p.frames.push_back(next);
    }
    return p;
}

// The writer: every chunk straight from the published layout, sharing nothing with the
// player's encoder. Frame 1 is COLOR_256 and BYTE_RUN (the packet count byte as it falls: wide
// lines overflow it), frame 2 DELTA_FLI, frame 3 DELTA_FLC with its last-pixel words.
Bytes byteRun(const Pictures& p) {
    Build data;
    const int width = p.size.width;
    for (int y = 0; y < p.size.height; ++y) {
        const std::uint8_t* row = p.frames[0].data() + std::size_t{p.size.width} * y;
        Build packets;
        unsigned count = 0;
        for (int x = 0; x < width; ++count) {
            int run = 1;
            while (x + run < width && run < 127 && row[x + run] == row[x]) ++run;
            if (run >= 3) {
                packets.u8(run).u8(row[x]);
            } else {
                run = std::min(127, width - x);
                packets.u8(256 - run);
                for (int i = 0; i < run; ++i) packets.u8(row[x + i]);
            }
            x += run;
        }
        data.u8(count & 0xFF).add(packets);
    }
    return chunk(flic::byteRun, data);
}

// Packets over the changed pixels of one line: a skip (zero-length copies for gaps over 255)
// and single-unit copies.
Bytes linePackets(const std::uint8_t* before, const std::uint8_t* row, int width, int unit,
                  unsigned& count) {
    Build packets;
    int at = 0;
    for (int x = 0; x + unit <= width; x += unit) {
        bool changed = false;
        for (int i = 0; i < unit; ++i) changed |= before[x + i] != row[x + i];
        if (!changed) continue;
        for (; x - at > 255; at += 255, ++count) packets.u8(255).u8(0);
        packets.u8(x - at).u8(1);
        for (int i = 0; i < unit; ++i) packets.u8(row[x + i]);
        ++count;
        at = x + unit;
    }
    return packets;
}

Bytes deltaFli(const Pictures& p) {
    Build lines;
    const int width = p.size.width;
    for (int y = 0; y < p.size.height; ++y) {
        const std::size_t start = std::size_t{p.size.width} * y;
        unsigned count = 0;
        const Bytes packets =
            linePackets(p.frames[0].data() + start, p.frames[1].data() + start, width, 1, count);
        lines.u8(count).add(packets);
    }
    return chunk(flic::deltaFli, Build().u16(0).u16(p.size.height).add(lines));
}

Bytes deltaFlc(const Pictures& p) {
    Build lines;
    const int width = p.size.width;
    int skipped = 0;
    unsigned written = 0;
    for (int y = 0; y < p.size.height; ++y) {
        const std::size_t start = std::size_t{p.size.width} * y;
        const std::uint8_t* before = p.frames[1].data() + start;
        const std::uint8_t* row = p.frames[2].data() + start;
        unsigned count = 0;
        const Bytes packets = linePackets(before, row, width & ~1, 2, count);
        const bool lastPixel = width % 2 == 1 && before[width - 1] != row[width - 1];
        if (count == 0 && !lastPixel) {
            ++skipped;
            continue;
        }
        if (skipped > 0) lines.u16(0x10000 - skipped);
        if (lastPixel) lines.u16(0x8000 | row[width - 1]);
        lines.u16(count).add(packets);
        skipped = 0;
        ++written;
    }
    return chunk(flic::deltaFlc, Build().u16(written).add(lines));
}

Bytes palette() {
    Build levels;
    for (int i = 0; i < 768; ++i) levels.u8(i * 5 % 256);
    return chunk(flic::color256, Build().u16(1).u8(0).u8(0).add(levels));
}

Bytes fileOf(const Pictures& p) {
    const Bytes records = join(
        {record(join({palette(), byteRun(p)}), 2), record(deltaFli(p), 1), record(deltaFlc(p), 1)});
    Build header;
    header.u32(static_cast<std::uint32_t>(128 + records.size()))
        .u16(flic::magicFlc)
        .u16(3)
        .u16(p.size.width)
        .u16(p.size.height)
        .u16(8)
        .u16(0)
        .u32(70)
        .repeat(128 - 20, 0);
    return header.add(records);
}

class FramesAtSize : public ::testing::TestWithParam<flic::Size> {};

TEST_P(FramesAtSize, AreThePicturesTheFileWasWrittenFrom) {
    const Pictures p = picturesOf(GetParam());
    testing_pc::ScratchFolder folder;
    folder.write("a.flc", fileOf(p));
    const std::string command = std::string(TAVRO_GAME_DIR "/flic frames ") + folder.file("a.flc") +
                                " " + folder.file("out") + " >/dev/null 2>" + folder.file("err");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << folder.read("err");
    for (std::size_t k = 0; k < p.frames.size(); ++k) {
        SCOPED_TRACE(k + 1);
        char name[32];
        std::snprintf(name, sizeof name, "/%04zu.png", k + 1);
        image::IndexedPicture png;
        std::string error;
        ASSERT_TRUE(image::readIndexedPng(folder.file("out") + name, png, error)) << error;
        EXPECT_EQ(png.width, p.size.width);
        EXPECT_EQ(png.height, p.size.height);
        EXPECT_TRUE(png.pixels == p.frames[k]);
        EXPECT_EQ(png.palette[767], 767 * 5 % 256);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FramesAtSize,
                         ::testing::Values(flic::Size{1, 1}, flic::Size{321, 200},
                                           flic::Size{640, 480}, flic::Size{65535, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// ---------------------------------------------------------------------------------------------
// The encoder at other sizes

struct EncodeCase {
    flic::Size size;
    flic::Format format;
};

class EncodeAtSize : public ::testing::TestWithParam<EncodeCase> {};

// Every frame comes back, index for index, in either format; wide lines overflow the packet
// counts of every delta and the encoder must find chunks that still hold them.
TEST_P(EncodeAtSize, RoundTrips) {
    const EncodeCase& c = GetParam();
    const Pictures p = picturesOf(c.size);
    std::vector<flic::Frame> frames;
    std::mt19937 random(5);
    for (const Bytes& pixels : p.frames) {
        flic::Frame frame = solidFrame(0);
        frame.pixels = pixels;
        frames.push_back(frame);
    }
    // Noise in the last frame: long literal lines.
    flic::Frame noise = frames.back();
    for (auto& pixel : noise.pixels) pixel = static_cast<std::uint8_t>(random() % 4);
    frames.push_back(noise);
    const Bytes file = flic::encode(frames, c.format, 5, c.size);
    flic::MemorySource source(file);
    const auto header = flic::readHeader(source);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, c.size.width);
    EXPECT_EQ(header->height, c.size.height);
    Bytes buffer(file.size() + 1);
    Bytes picture(c.size.pixels());
    std::vector<Bytes> shown;
    const auto end = flic::walkPass(source, *header, buffer, picture, c.size, nullptr,
                                    [&](const flic::PassFrame&) { shown.push_back(picture); });
    EXPECT_EQ(end, flic::PassEnd::Complete);
    ASSERT_EQ(shown.size(), frames.size() + 1);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i] == frames[i % frames.size()].pixels) << "frame " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Sizes, EncodeAtSize,
                         ::testing::Values(EncodeCase{{1, 1}, flic::Format::Flc},
                                           EncodeCase{{3, 5}, flic::Format::Flc},
                                           EncodeCase{{321, 200}, flic::Format::Flc},
                                           EncodeCase{{640, 480}, flic::Format::Fli},
                                           EncodeCase{{640, 480}, flic::Format::Flc},
                                           EncodeCase{{65535, 2}, flic::Format::Fli},
                                           EncodeCase{{65534, 3}, flic::Format::Flc}),
                         [](const auto& info) {
                             return std::to_string(info.param.size.width) + "x" +
                                    std::to_string(info.param.size.height) +
                                    (info.param.format == flic::Format::Fli ? "_fli" : "_flc");
                         });

}  // namespace
