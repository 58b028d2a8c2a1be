#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/palette/palette_store.h"
#include "platform/dos/errors.h"
#include "platform/machine/cost.h"
#include "tests/palette/palette_test_support.h"
#include "tests/support/case_name.h"

namespace {

using kernel_test::Machine;
using palette_test::dacEntry;
using palette_test::Rgb;
using testing_pc::errorOf;
using testing_pc::ScratchFolder;

struct RecordCase {
    const char* record;
    Rgb levels;
};

class PaletteRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(PaletteRecord, FieldsAreCharacters1To3And4To6And8To10RoundedDown) {
    const game::PALTYPE levels = game::parsePaletteRecord(GetParam().record);
    EXPECT_EQ((Rgb{levels.RED, levels.GREEN, levels.BLUE}), GetParam().levels)
        << '"' << GetParam().record << '"';
    EXPECT_EQ(levels.GREY, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Records, PaletteRecord,
    testing::Values(RecordCase{"063000021", {63, 0, 21}},  // character 7 is the 0 of 021
                    RecordCase{"063000 21", {63, 0, 21}},
                    RecordCase{"010020x030", {10, 20, 30}},  // character 7 is not read
                    RecordCase{"063000", {63, 0, 0}},        // shorter than 8: no blue
                    RecordCase{"0630001", {63, 0, 0}},
                    RecordCase{"06", {6, 0, 0}},  // shorter than 4: no green or blue
                    RecordCase{"", {0, 0, 0}},
                    RecordCase{"0 5 1 2 3", {5, 1, 3}},     // blanks inside a field are ignored
                    RecordCase{"9.9-.5063.", {9, -1, 63}},  // fractions are rounded down
                    RecordCase{"abc12x", {0, 12, 0}},       // a field without digits is 0
                    RecordCase{"&HF&O7 &H1", {15, 7, 1}}),
    [](const auto& info) { return "record_" + case_name::fromText(info.param.record); });

TEST(PaletteRecord, AFieldBeyondSixteenBitsIsAnOverflow) {
    EXPECT_EQ(errorOf([] { game::parsePaletteRecord("1E5000000"); }), platform::err::Overflow);
}

class Loadpal : public testing::Test {
protected:
    std::string palette(const std::string& name, const std::string& text) {
        folder.write(name, text);
        return folder.file(name);
    }
    Machine m;
    ScratchFolder folder;
};

// 256 records of "RRRGGG BBB", entry i of the test palette, and one line more that is never read.
std::string paletteText() {
    std::string text;
    char line[32];
    for (int i = 0; i < 256; ++i) {
        const Rgb c = palette_test::testColour(i);
        std::snprintf(line, sizeof line, "%03d%03d %03d\r\n", c.red, c.green, c.blue);
        text += line;
    }
    return text + "001001 001\r\n";
}

TEST_F(Loadpal, SetsAll256EntriesThroughThePorts) {
    const std::string file = palette("tavro.pal", paletteText());
    const std::int64_t took = testing_pc::machineTimeOf(m.pc, [&] { game::LOADPAL(m.pc, file); });
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(dacEntry(m.pc, i), palette_test::testColour(i)) << "entry " << i;
    // Each record costs one formatted read, one index write and three levels.
    EXPECT_EQ(took, 256 * (platform::cost::itemReadNs + 4 * platform::cost::dacPortNs));
    EXPECT_FALSE(m.pc.dos().isOpen(1));
}

// How records split across lines, and what reaches the colour table, entry by entry.
TEST_F(Loadpal, RecordsAreTextItemsAndLevelsKeepTheirLowSixBits) {
    std::string text =
        "   010020 030\n"  // leading blanks are skipped before characters are counted
        " 10 20 30\n"      // so a blank-aligned record moves all three fields
        "063,000021\n"     // a comma ends a record; the rest is the next one
        "\"063000021\"\n"  // a quoted record
        "070127 99\n"      // 70, 127 and 99 keep their low six bits in the table
        "-01000000\n";     // -1 is sent as 255
    for (int i = 6; i < 256; ++i) text += "000000 000\n";
    game::LOADPAL(m.pc, palette("test.pal", text));
    EXPECT_EQ(dacEntry(m.pc, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(dacEntry(m.pc, 1), (Rgb{10, 20, 0}));
    EXPECT_EQ(dacEntry(m.pc, 2), (Rgb{63, 0, 0}));
    EXPECT_EQ(dacEntry(m.pc, 3), (Rgb{0, 21, 0}));
    EXPECT_EQ(dacEntry(m.pc, 4), (Rgb{63, 0, 21}));
    EXPECT_EQ(dacEntry(m.pc, 5), (Rgb{6, 63, 35}));
    EXPECT_EQ(dacEntry(m.pc, 6), (Rgb{63, 0, 0}));
}

TEST_F(Loadpal, FewerThan256RecordsIsInputPastEndWithTheEarlierEntriesSet) {
    palette_test::loadTestPalette(m.pc);
    std::string text;
    for (int i = 0; i < 10; ++i) text += "001002 003\n";
    EXPECT_EQ(errorOf([&] { game::LOADPAL(m.pc, palette("short.pal", text)); }),
              platform::err::InputPastEnd);
    EXPECT_EQ(dacEntry(m.pc, 9), (Rgb{1, 2, 3}));
    EXPECT_EQ(dacEntry(m.pc, 10), palette_test::testColour(10));
}

TEST_F(Loadpal, ClosesEveryOpenFileFirstEvenWhenItsOwnOpenFails) {
    m.pc.dos().open(1, folder.file("other1.txt"), platform::FileMode::Output);
    m.pc.dos().open(3, folder.file("other3.txt"), platform::FileMode::Output);
    EXPECT_EQ(errorOf([&] { game::LOADPAL(m.pc, folder.file("missing.pal")); }),
              platform::err::FileNotFound);
    EXPECT_FALSE(m.pc.dos().isOpen(3));

    m.pc.dos().open(1, folder.file("other1.txt"), platform::FileMode::Output);
    game::LOADPAL(m.pc, palette("TAVRO.PAL", paletteText()));  // file 1 was the caller's
    EXPECT_EQ(dacEntry(m.pc, 255), palette_test::testColour(255));
}

TEST(PaletteEntries, WriteAndReadOneEntryByItsLowByte) {
    Machine m;
    game::WRITE_PAL(m.pc, 1, 2, 3, 300);  // entry 44
    EXPECT_EQ(dacEntry(m.pc, 44), (Rgb{1, 2, 3}));
    game::WRITE_PAL(m.pc, 64, 127, -1, 45);
    EXPECT_EQ(dacEntry(m.pc, 45), (Rgb{0, 63, 63}));

    std::int16_t r = -1, g = -1, b = -1;
    game::GET_PAL(m.pc, r, g, b, 44);
    EXPECT_EQ((Rgb{r, g, b}), (Rgb{1, 2, 3}));
    game::GETPALETTE(m.pc, 45, r, g, b);
    EXPECT_EQ((Rgb{r, g, b}), (Rgb{0, 63, 63}));
}

struct TintCase {
    const char* name;
    Rgb written;
};

class Setpalette : public testing::TestWithParam<TintCase> {};

TEST_P(Setpalette, WritesThroughTheTintOrNothing) {
    Machine m;
    game::WRITE_PAL(m.pc, 1, 2, 3, 5);
    game::SETPALETTE(m.pc, 5, 10, 20, 30, GetParam().name);
    EXPECT_EQ(dacEntry(m.pc, 5), GetParam().written) << '"' << GetParam().name << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Tints, Setpalette,
    testing::Values(TintCase{"red", {10, 0, 0}}, TintCase{"green", {0, 20, 0}},
                    TintCase{"blue", {0, 0, 30}}, TintCase{"gray", {10, 20, 30}},
                    TintCase{"purple", {10, 0, 30}}, TintCase{"yellow", {10, 20, 0}},
                    TintCase{"Red", {1, 2, 3}}, TintCase{"", {1, 2, 3}},
                    TintCase{"grey", {1, 2, 3}}, TintCase{"red ", {1, 2, 3}}),
    [](const auto& info) {
        const std::string name = info.param.name;
        return case_name::fromText(name) + (name.ends_with(" ") ? "_and_a_blank" : "");
    });

}  // namespace
