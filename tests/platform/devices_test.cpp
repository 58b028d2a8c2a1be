// The PC's devices: keyboard buffer, colour table, CRTC displacement, video modes, XMS.
#include <gtest/gtest.h>

#include "../support/test_pc.h"
#include "image/png.h"

using namespace platform;
using testing_pc::headlessOptions;

// Equal head and tail mean an empty buffer, so one of the sixteen slots has to stay free: a
// sixteenth key would make a full buffer look empty.
TEST(Keyboard, HoldsFifteenKeysBetweenHeadAndTail) {
    Pc pc(headlessOptions());
    Keyboard& kb = pc.keyboard();
    EXPECT_EQ(kb.head(), kb.tail());
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(kb.push({static_cast<std::uint8_t>('a' + i), 0x1E}));
    EXPECT_FALSE(kb.push({'z', 0x2C}));  // the sixteenth is dropped
    for (int i = 0; i < 15; ++i) EXPECT_EQ(kb.poll()->ascii, 'a' + i);
    EXPECT_FALSE(kb.poll().has_value());
    EXPECT_EQ(kb.head(), kb.tail());
}

TEST(Keyboard, ExtendedKeysReadAsZeroThenScanCode) {
    Pc pc(headlessOptions());
    pc.keyboard().push({0, 0x50});
    pc.keyboard().push({'#', 0x04});
    // The length is given because the string starts with a zero byte, where a plain literal would
    // end. Scan code 50h is the letter P.
    EXPECT_EQ(pc.keyboard().inkey(), std::string("\0P", 2));
    EXPECT_EQ(pc.keyboard().inkey(), "#");
    EXPECT_EQ(pc.keyboard().inkey(), "");
}

TEST(Keyboard, HeadCopiedFromTailEmptiesTheBuffer) {
    Pc pc(headlessOptions());
    for (int i = 0; i < 20; ++i) {  // wrap the ring a few times
        pc.keyboard().push({'x', 0x2D});
        pc.keyboard().poll();
    }
    pc.keyboard().push({'a', 0x1E});
    pc.keyboard().push({'b', 0x30});
    // This is how DOS programs flush the keyboard. The keys a and b stay in their slots but are
    // never read, and c, stored at the tail, is the next one out.
    pc.keyboard().setHead(pc.keyboard().tail());
    EXPECT_FALSE(pc.keyboard().keyWaiting());
    pc.keyboard().push({'c', 0x2E});
    EXPECT_EQ(pc.keyboard().poll()->ascii, 'c');
}

// A program waiting in a loop on an empty buffer has to see time pass, so polls that find no key
// must move the clock too.
TEST(Keyboard, PollsChargeMachineTime) {
    Pc pc(headlessOptions());
    const auto before = pc.clock().nowNs();
    for (int i = 0; i < 1000; ++i) pc.keyboard().keyWaiting();
    EXPECT_GT(pc.clock().nowNs(), before);
}

TEST(Dac, PortsAutoAdvanceAfterEachTriple) {
    Pc pc(headlessOptions());
    Dac& dac = pc.dac();
    dac.setWriteIndex(254);
    // Nine levels make three triples: 1 to 3 go to entry 254, 4 to 6 to entry 255 and 7 to 9 to
    // entry 0.
    for (int v : {1, 2, 3, 4, 5, 6, 7, 8, 9})
        dac.writeData(static_cast<std::uint8_t>(v));  // 254, 255, then 0
    dac.setReadIndex(255);
    EXPECT_EQ(dac.readData(), 4);
    EXPECT_EQ(dac.readData(), 5);
    EXPECT_EQ(dac.readData(), 6);
    EXPECT_EQ(dac.readData(), 7);  // wrapped to entry 0
    dac.setWriteIndex(10);
    dac.writeData(64 + 5);  // only the low 6 bits are kept
    dac.writeData(255);
    dac.writeData(0);
    dac.setReadIndex(10);
    EXPECT_EQ(dac.readData(), 5);
    EXPECT_EQ(dac.readData(), 63);
    dac.setReadIndex(11);  // a new index write restarts the triple
    dac.setWriteIndex(11);
    dac.writeData(9);
    // Levels lie three to an entry, so entry 11's red is at 11 * 3 = 33.
    EXPECT_EQ(dac.levels()[33], 9);
}

TEST(Video, ModeSetClearsTheScreenAndLoadsItsPalette) {
    Pc pc(headlessOptions());
    pc.video().setMode(0x13);
    EXPECT_EQ(pc.video().mode(), 0x13);
    pc.video().vram()[123] = 7;
    pc.dac().setWriteIndex(0);
    pc.dac().writeData(63);
    // Setting the mode that is already active must still clear memory and reload the colours.
    pc.video().setMode(0x13);
    EXPECT_EQ(pc.video().vram()[123], 0);
    EXPECT_EQ(pc.dac().levels()[0], 0);
    EXPECT_EQ(pc.dac().levels()[15 * 3], 63);  // white
    pc.video().setMode(0x03);
    // A blank, 20h, with attribute 7, light grey on black.
    EXPECT_EQ(pc.video().cells()[0], 0x0720);
}

namespace {
// Row of the rendered picture at which picture row 0's colour stops.
int firstRowOfSecondColour(const Picture& p) {
    // Red alone is compared, which is enough to tell white from black. A column of one colour
    // gives the full height.
    for (int y = 0; y < p.height; ++y)
        if (p.pixel(0, y)[0] != p.pixel(0, 0)[0]) return y;
    return p.height;
}
}  // namespace

TEST(Crtc, PresetRowScanDisplacesThePresentedPicture) {
    Pc pc(headlessOptions());
    pc.video().setMode(0x13);
    // Row 0 white, everything else black.
    for (int x = 0; x < 320; ++x) pc.video().vram()[x] = 15;
    EXPECT_EQ(firstRowOfSecondColour(pc.render()), 1);
    struct Case {
        int preset;
        int rowsOfTopColour;
    };
    // Two scan lines per row: a start line above 1 repeats the top row for the remaining lines
    // of the 32-line count, pushing the picture down by 32 - preset lines.
    for (const Case c : {Case{0, 1}, {2, 16}, {16, 9}, {31, 2}}) {
        // Each register is selected before it is written. The top colour covers 32 - preset + 2
        // scan lines, the 2 being the row's own, and the picture shows every second line: preset 2
        // gives 32 lines or 16 rows, preset 16 gives 18 lines or 9 rows, and preset 31 gives 3
        // lines, which reach into a second row.
        pc.crtc().select(9);
        pc.crtc().write(1);
        pc.crtc().select(8);
        pc.crtc().write(static_cast<std::uint8_t>(c.preset));
        EXPECT_EQ(firstRowOfSecondColour(pc.render()), c.rowsOfTopColour) << "preset " << c.preset;
    }
    EXPECT_EQ(pc.video().vram()[0], 15);  // memory is unchanged
    EXPECT_EQ(pc.video().vram()[320], 0);
}

// A level v becomes v * 4 + v / 16, so 63 reaches full 255 rather than 252, 32 gives 128 + 2 =
// 130, and 1 gives 4. The aspect height of 240 makes 320 by 200 a 4:3 picture.
TEST(Render, LevelsExpandToEightBits) {
    Pc pc(headlessOptions());
    pc.video().setMode(0x13);
    pc.video().vram()[5] = 200;
    pc.dac().setWriteIndex(200);
    pc.dac().writeData(63);
    pc.dac().writeData(32);
    pc.dac().writeData(1);
    const Picture p = pc.render();
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    EXPECT_EQ(p.aspectHeight, 240);
    EXPECT_EQ(p.pixel(5, 0)[0], 255);
    EXPECT_EQ(p.pixel(5, 0)[1], 130);
    EXPECT_EQ(p.pixel(5, 0)[2], 4);
}

TEST(Xms, AllocatesMovesEvenLengthsAndFrees) {
    Xms xms(1000);
    EXPECT_TRUE(xms.present());
    EXPECT_EQ(xms.largestFreeKb(), 1000);
    // Handle 0 means failure, and the refused request takes nothing: 977 KB still fit afterwards
    // and leave 23.
    EXPECT_EQ(xms.allocate(1001), 0);
    const auto handle = xms.allocate(977);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(xms.largestFreeKb(), 23);
    const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    char back[8] = {};
    EXPECT_TRUE(xms.moveFromHost(data, handle, 10, 8));
    // XMS moves whole 16-bit words, so an odd length is refused.
    EXPECT_FALSE(xms.moveToHost(handle, 10, back, 7));
    EXPECT_EQ(xms.lastError(), Xms::errorBadLength);
    EXPECT_TRUE(xms.moveToHost(handle, 10, back, 8));
    EXPECT_EQ(back[7], 8);
    // Starts two bytes before the block's end and asks for four.
    EXPECT_FALSE(xms.moveToHost(handle, 977 * 1024 - 2, back, 4));  // past the block
    EXPECT_FALSE(xms.moveToHost(handle + 1, 0, back, 2));
    EXPECT_EQ(xms.lastError(), Xms::errorBadHandle);
    EXPECT_TRUE(xms.release(handle));
    EXPECT_EQ(xms.largestFreeKb(), 1000);
    EXPECT_FALSE(Xms(0).present());
}
