/*
 * Prints through a Pc's console and reads the result back from the text cells or, in mode 13h,
 * from video memory. Each test builds its own Pc, so cursor, colours and screen mode start fresh.
 * Rows and columns count from 1, while cells and pixels count from 0.
 */
#include <gtest/gtest.h>

#include "../support/test_pc.h"
#include "platform/dos/numbers.h"

using namespace platform;
using testing_pc::headlessOptions;
using testing_pc::textRow;

TEST(Console, TextThatDoesNotFitStartsOnTheNextLine) {
    Pc pc(headlessOptions());
    Console& con = pc.console();
    con.print(std::string(36, 'a'));
    con.print(std::string(15, '.'));
    EXPECT_EQ(con.column(), 52);
    con.print(std::string(37, 'b'));  // 37 > 80 - 51: starts on row 2
    EXPECT_EQ(textRow(pc, 1), std::string(36, 'a') + std::string(15, '.'));
    EXPECT_EQ(textRow(pc, 2), std::string(37, 'b'));
    EXPECT_EQ(con.row(), 2);
}

TEST(Console, LocateColourAndAttributes) {
    Pc pc(headlessOptions());
    Console& con = pc.console();
    con.color(4, 4);
    con.locate(1, 1);
    con.print(std::string(80, '\xdb'));
    EXPECT_EQ(con.row(), 2);  // a full row moves the cursor to the next
    // With one argument the background stays 4, so the cells printed next hold attribute 4F:
    // background 4, foreground 15.
    con.color(15);
    con.locate(1, 17);
    con.printLine("Tavro");
    EXPECT_EQ(pc.video().cells()[16], 'T' | (0x4F << 8));
    EXPECT_EQ(pc.video().cells()[0], 0xDB | (0x44 << 8));
    EXPECT_EQ(con.row(), 2);
    EXPECT_EQ(con.column(), 1);
}

TEST(Console, ScrollsAtTheBottom) {
    Pc pc(headlessOptions());
    Console& con = pc.console();
    for (int i = 1; i <= 26; ++i) con.printLine("line" + std::to_string(i));
    EXPECT_EQ(textRow(pc, 1), "line3");
    EXPECT_EQ(textRow(pc, 24), "line26");
    EXPECT_EQ(textRow(pc, 25), "");
    EXPECT_EQ(con.row(), 25);
}

TEST(Console, PrintsOnTheGraphicsScreenInThe8x8Font) {
    Pc pc(headlessOptions());
    pc.video().setMode(0x13);
    Console& con = pc.console();
    con.color(15);
    con.locate(1);
    con.printLine("Crap.  Error code numero" + printForm(53));
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8 * 28; ++x) lit += pc.video().vram()[y * 320 + x] == 15;
    EXPECT_GT(lit, 50);
    EXPECT_EQ(con.row(), 2);
    for (int x = 0; x < 320; ++x) EXPECT_NE(pc.video().vram()[9 * 320 + x], 15);  // row 2 is empty
}
