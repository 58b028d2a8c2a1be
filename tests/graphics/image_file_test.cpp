// Image files end by end: a block as long as its array and not a byte longer, a picture that
// ends exactly at the screen's last byte and not one past it, nor one starting a byte before
// the screen; a damaged mark or a short file ends with its error and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/test_pc.h"
#include "game/graphics/image_file.h"
#include "platform/dos/errors.h"
#include "tests/support/case_name.h"

namespace {

using testing_pc::errorOf;

// Builds a file of a 7-byte header, its words low byte first, and a run of equal data bytes. The
// length in the header and the number of data bytes are separate so that a file can promise more
// than it holds. The header has 16 bits for the length, so a value above 65535 would lose its
// upper part.
std::vector<std::uint8_t> imageFile(std::uint16_t segment, std::uint16_t offset, std::size_t length,
                                    std::size_t dataBytes, std::uint8_t mark = game::imageMark) {
    std::vector<std::uint8_t> file = {mark,
                                      static_cast<std::uint8_t>(segment),
                                      static_cast<std::uint8_t>(segment >> 8),
                                      static_cast<std::uint8_t>(offset),
                                      static_cast<std::uint8_t>(offset >> 8),
                                      static_cast<std::uint8_t>(length),
                                      static_cast<std::uint8_t>(length >> 8)};
    // The tests fill their targets with 3 beforehand, so counting 0x5A counts the bytes that were
    // loaded.
    file.insert(file.end(), dataBytes, 0x5A);
    return file;
}

// One file and what loading it must do. The segment and offset go into the file's header and
// choose the target address, segment * 16 + offset.
struct ImageCase {
    const char* name;
    std::uint16_t segment, offset;
    std::size_t length, dataBytes;
    std::uint8_t mark;
    int error;              // 0: loaded
    std::size_t firstByte;  // where on the screen the data lands when it loads
};

class ScreenImage : public testing::TestWithParam<ImageCase> {};

TEST_P(ScreenImage, LoadsOnlyWhatFitsTheScreen) {
    const ImageCase& c = GetParam();
    testing_pc::ScratchFolder folder;
    // The file is loaded by its bare name, which is why the scratch folder is made current before
    // the load.
    folder.write("pic.pic", imageFile(c.segment, c.offset, c.length, c.dataBytes, c.mark));
    platform::Pc pc(testing_pc::headlessOptions());
    pc.video().setMode(0x13);
    std::fill_n(pc.video().vram(), 64000, 3);
    pc.dos().chdir(folder.str());
    EXPECT_EQ(errorOf([&] { game::loadImageToScreen(pc, "pic.pic"); }), c.error);
    const std::uint8_t* screen = pc.video().vram();
    const std::size_t changed =
        static_cast<std::size_t>(std::count(screen, screen + 64000, std::uint8_t{0x5A}));
    // An error must leave the whole screen at 3, even when part of the data could have been read.
    EXPECT_EQ(changed, c.error ? 0 : c.length);
    if (!c.error && c.length > 0) {
        EXPECT_EQ(screen[c.firstByte], 0x5A);
        // The byte before the data must be untouched; at position 0 there is none on the screen to
        // look at.
        if (c.firstByte > 0) {
            EXPECT_EQ(screen[c.firstByte - 1], 3);
        }
    }
    // Number 1 is free again only if the load closed its file, on the failing paths too.
    EXPECT_EQ(pc.dos().freeFile(), 1) << "the file was left open";
}

namespace err = platform::err;
// The screen starts at 0xA0000 and has 64000 bytes. 0x9FFF:16 is 0x9FFF0 + 16 = 0xA0000, the same
// start, while 0x9FFF:15 is one byte lower. From offset 1 there is room for 63999 bytes, so 64000
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ScreenImage,
    testing::Values(
        ImageCase{"whole screen", 0xA000, 0, 64000, 64000, game::imageMark, 0, 0},
        ImageCase{"one byte more", 0xA000, 0, 64001, 64001, game::imageMark,
                  err::IllegalFunctionCall, 0},
        ImageCase{"to the last byte", 0xA000, 1, 63999, 63999, game::imageMark, 0, 1},
        ImageCase{"past the last byte", 0xA000, 1, 64000, 64000, game::imageMark,
                  err::IllegalFunctionCall, 0},
        ImageCase{"same address another way", 0x9FFF, 16, 100, 100, game::imageMark, 0, 0},
        ImageCase{"a byte before the screen", 0x9FFF, 15, 100, 100, game::imageMark,
                  err::IllegalFunctionCall, 0},
        ImageCase{"data short", 0xA000, 0, 100, 99, game::imageMark, err::InputPastEnd, 0},
        ImageCase{"no mark", 0xA000, 0, 100, 100, 0xFC, err::BadFileMode, 0}),
    [](const auto& info) { return case_name::fromText(info.param.name); });

// The header's length, the bytes really present and the size of the receiving array vary
// independently, so that each limit is met by itself.
struct BlockCase {
    const char* name;
    std::size_t length, dataBytes, arrayBytes;
    int error;
};

class BlockImage : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockImage, FillsAnArrayAsLongAsTheBlockOrLonger) {
    const BlockCase& c = GetParam();
    testing_pc::ScratchFolder folder;
    // Segment and offset are 0 here: the data goes to the array handed in, not to an address from
    // the file.
    folder.write("b.til", imageFile(0, 0, c.length, c.dataBytes));
    platform::Pc pc(testing_pc::headlessOptions());
    pc.dos().chdir(folder.str());
    std::vector<std::uint8_t> array(c.arrayBytes, 3);
    EXPECT_EQ(errorOf([&] { game::loadImage(pc, "b.til", array); }), c.error);
    if (!c.error) {
        // With 640 bytes for an array of 644, exactly 640 may hold the file's value; the other
        // four must not.
        EXPECT_EQ(std::count(array.begin(), array.end(), std::uint8_t{0x5A}),
                  static_cast<std::ptrdiff_t>(c.length));
    }
    EXPECT_EQ(pc.dos().freeFile(), 1) << "the file was left open";
}

// 645 bytes for 644 is refused although the file is complete. In the last case the array is large
// enough, but the file ends one byte before its stated length.
INSTANTIATE_TEST_SUITE_P(Bounds, BlockImage,
                         testing::Values(BlockCase{"as long as the array", 644, 644, 644, 0},
                                         BlockCase{"shorter than the array", 640, 640, 644, 0},
                                         BlockCase{"a byte longer", 645, 645, 644,
                                                   err::IllegalFunctionCall},
                                         BlockCase{"data short", 644, 643, 644, err::InputPastEnd}),
                         [](const auto& info) { return case_name::fromText(info.param.name); });

}  // namespace
