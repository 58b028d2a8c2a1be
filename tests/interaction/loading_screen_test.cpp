/*
 * Runs the loading screen and LOADDATA against a complete generated data tree, then checks the
 * pixels, palette, key wait, filled arrays and error numbers that result. The fixture keeps a copy
 * of every sprite and map block it writes, so a test can ask which file an array ended up with.
 * Tests boot the rig with a key already waiting or scripted, call the game, and only then read the
 * screen, the DAC or the state. The damaged-input cases alter one file before the boot, and the
 * last test measures frame holds from timed shots.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/interaction/loading_screen.h"
#include "tests/interaction/interaction_rig.h"

namespace {

using interaction_test::imageFile;
using interaction_test::solidBlock;
using testing_pc::errorOf;

constexpr std::uint8_t pictureColour = 3, barColour = 250;
// With k from 1 to 23 this gives 161 to 183, inside the cycled band 112..254, so each palette step
// changes how a smiley looks while its pixel value stays put. The timing test at the end depends
// on that. The picture's colour 3 lies outside the band.
std::uint8_t smileyColour(int k) {
    return static_cast<std::uint8_t>(160 + k);
}

// The levels load.pal gives entry i: the cycled band 112..254 all different.
struct Levels {
    int red, green, blue;
    bool operator==(const Levels&) const = default;
};
Levels loadPalette(int i) {
    // Entry 112 gives (0, 10, 5), 176 gives (0, 11, 5) and 254 gives (14, 12, 5): green tells
    // apart the entries whose red repeats after 64. Outside the band green is 50, so no outside
    // entry can pass for a band entry. All levels stay within the DAC's 0 to 63.
    if (i >= 112 && i <= 254) return {(i - 112) % 64, (i - 112) / 64 + 10, 5};
    return {i % 64, 50, 60};
}

const char* const playerFiles[] = {"zoamsd", "zoamsd2", "zoamd1",  "zoamd2",  "zoamd3",  "zoamd4",
                                   "zoamd5", "zoamsl",  "zoamsl2", "zoaml1",  "zoaml2",  "zoaml3",
                                   "zoaml4", "zoaml5",  "zoamsr",  "zoamsr2", "zoamr1",  "zoamr2",
                                   "zoamr3", "zoamr4",  "zoamr5",  "zoamsu",  "zoamsu2", "zoamu1",
                                   "zoamu2", "zoamu3",  "zoamu4",  "zoamu5",  "zoamx1"};
const char* const extraFiles[] = {"rustle", "rustle2", "52b", "52c", "54b", "54c", "56b", "56c",
                                  "58b",    "58c",     "59b", "59c", "60b", "60c", "61b", "61c"};

// A complete data tree for the loading screen. Every sprite and tile file holds a block of its
// own colour, so the array each lands in can be told.
class LoadingScreen : public testing::Test {
protected:
    LoadingScreen() {
        std::string pal;
        for (int i = 0; i < 256; ++i) {
            const Levels l = loadPalette(i);
            char record[16];
            // Red and green stand side by side and only blue has a blank before it: entry 112
            // becomes "000010 005". That is eleven characters with the line end, so 16 bytes are
            // enough.
            std::snprintf(record, sizeof record, "%03d%03d %03d\n", l.red, l.green, l.blue);
            pal += record;
        }
        rig.writeTree("data/load.pal", pal);
        // 64000 bytes are one per pixel of a 320 by 200 screen. The picture bypasses write(), so
        // blocks has no entry for it; the damaged-input test has to rebuild its content.
        rig.writeTree("pics/load.pic",
                      imageFile(std::vector<std::uint8_t>(64000, pictureColour), 0xA000, 0));
        for (int k = 1; k <= 23; ++k)
            write("sprites/smiles" + std::to_string(k) + ".til",
                  solidBlock(10, 10, smileyColour(k)));
        write("sprites/bar.til", solidBlock(1, 1, barColour));
        // One counter runs through the players, the characters and the extra map files, giving 1
        // to 29, 30 to 35 and 36 to 51. The numbered tiles take 100 to 172, so no two files
        // checked through holds() share a colour.
        int colour = 1;
        for (const char* name : playerFiles)
            write(std::string("sprites/") + name + ".til", solidBlock(20, 32, colour++));
        for (int k = 1; k <= 5; ++k)
            write("sprites/npc" + std::to_string(k) + ".til", solidBlock(20, 32, colour++));
        write("sprites/npc1b.til", solidBlock(20, 32, colour++));
        for (int n = 0; n <= 72; ++n) {
            char name[16];
            // Two digits with a leading zero, so tile 7 is map/07.map and not map/7.map.
            std::snprintf(name, sizeof name, "map/%02d.map", n);
            write(name, solidBlock(20, 20, static_cast<std::uint8_t>(100 + n)));
        }
        for (const char* name : extraFiles)
            write(std::string("map/") + name + ".map", solidBlock(20, 20, colour++));
    }

    void write(const std::string& file, const std::vector<std::uint8_t>& block) {
        blocks[file] = block;
        rig.writeTree(file, imageFile(block));
    }
    // Whether an array holds the block of a file of the tree.
    bool holds(std::span<const std::uint8_t> array, const std::string& file) {
        // Compares only as many bytes as the block has, so an array may be longer and its tail
        // goes unchecked; it must not be shorter. A name that was never passed to write() makes
        // at() throw.
        const std::vector<std::uint8_t>& block = blocks.at(file);
        return std::equal(block.begin(), block.end(), array.begin());
    }
    void bootWithKeyWaiting(const std::string& script = "") {
        rig.boot(script);
        rig.state().SPEED = 3;
        // The key is pushed only when there is no script. A scripted boot therefore starts with
        // nothing pushed here, which the test of the wait relies on.
        if (script.empty()) rig.pc().keyboard().push({'k', 0x25});
    }
    Levels dacEntry(int i) {
        const auto& levels = rig.pc().dac().levels();
        return {levels[i * 3], levels[i * 3 + 1], levels[i * 3 + 2]};
    }
    // How far entries 112..254 have rotated from load.pal (-1 when they are no rotation of it).
    int bandRotation(const std::function<Levels(int)>& entry) {
        // The band has 254 - 112 + 1 = 143 entries. With a shift of 5, entry 112 must hold what
        // load.pal gives 117, and entry 250 wraps round to the colour of 112, since (138 + 5) %
        // 143 is 0. The band's colours all differ, so at most one shift can match.
        for (int shift = 0; shift < 143; ++shift) {
            bool all = true;
            for (int i = 112; i <= 254 && all; ++i)
                all = entry(i) == loadPalette(112 + (i - 112 + shift) % 143);
            if (all) return shift;
        }
        return -1;
    }

    interaction_test::Rig rig;
    std::map<std::string, std::vector<std::uint8_t>> blocks;
};

TEST_F(LoadingScreen, GrowsOneBarRowPerFolderOnePixelPerFile) {
    bootWithKeyWaiting();
    game::showLoadingScreen(rig.state());
    for (int x = 80; x <= 110; ++x) EXPECT_EQ(rig.pixel(x, 32), barColour) << x;
    EXPECT_EQ(rig.pixel(79, 32), pictureColour);
    EXPECT_EQ(rig.pixel(111, 32), pictureColour);  // 31 pieces
    // The folder has 73 numbered tiles and 16 extra files, 89 in all; the file counted twice makes
    // 90, which fills x from 80 to 169.
    for (int x = 80; x <= 169; ++x) EXPECT_EQ(rig.pixel(x, 47), barColour) << x;
    EXPECT_EQ(rig.pixel(79, 47), pictureColour);
    EXPECT_EQ(rig.pixel(170, 47), pictureColour);  // 90 pieces: "56c.map" counts twice
}

TEST_F(LoadingScreen, EndsWithTheLastSmileyAndTheMessageOnItsBand) {
    bootWithKeyWaiting();
    game::showLoadingScreen(rig.state());
    // The smiley is 10 by 10, so these two pixels are its opposite corners. Colour 183 belongs to
    // frame 23 alone, which proves that the last frame was the one left standing.
    EXPECT_EQ(rig.pixel(144, 127), smileyColour(23));
    EXPECT_EQ(rig.pixel(153, 136), smileyColour(23));
    EXPECT_EQ(rig.pixel(143, 127), pictureColour);
    // Four corners and an inner point of the message band, x 11 to 306 and y 99 to 108. The loop
    // after this one looks one pixel outside each corner to prove the band is no larger.
    for (const auto& [x, y] : {std::pair{11, 99}, {306, 99}, {11, 108}, {306, 108}, {100, 104}})
        EXPECT_EQ(rig.pixel(x, y), 35) << x << "," << y;
    for (const auto& [x, y] : {std::pair{10, 99}, {307, 108}, {11, 98}, {306, 109}})
        EXPECT_EQ(rig.pixel(x, y), pictureColour) << x << "," << y;
    // The pixel value read here is the character's own code, 68 for D and 76 for L, so one pixel
    // is enough to tell which letter was drawn.
    EXPECT_EQ(rig.pixel(60, 100), 'D');
    EXPECT_EQ(rig.pixel(116, 100), 'L');
}

TEST_F(LoadingScreen, AKeyPressedWhileLoadingEndsTheWaitAtOnce) {
    bootWithKeyWaiting();
    game::showLoadingScreen(rig.state());
    // 144 progress steps of five rotations each: 720 places, 5 more than five full turns of
    // the 143 entries, and not one step of waiting.
    EXPECT_EQ(bandRotation([&](int i) { return dacEntry(i); }), 5);
    // Entries 255 and 111 are the neighbours of the band on either side; they must keep their file
    // colours, or the cycling has run past its ends.
    EXPECT_EQ(dacEntry(255), loadPalette(255));
    EXPECT_EQ(dacEntry(111), loadPalette(111));
    EXPECT_EQ(rig.pc().keyboard().head(), rig.pc().keyboard().tail());  // the key was used
}

TEST_F(LoadingScreen, WaitsForAKeyWhileTheColoursGoOnCycling) {
    bootWithKeyWaiting("60000 key Enter\n");
    game::showLoadingScreen(rig.state());
    // The scripted key comes at 60000 ms, so returning any earlier would mean the wait ended
    // without it.
    EXPECT_GE(rig.nowNs(), 60'000'000'000LL);
    const int rotation = bandRotation([&](int i) { return dacEntry(i); });
    EXPECT_GE(rotation, 0);
    // A run that does not wait stops at rotation 5, so a different value shows that the band kept
    // turning during the wait. The check for at least 0 before it shows that the band is still
    // intact.
    EXPECT_NE(rotation, 5);
    EXPECT_EQ(rig.pc().keyboard().head(), rig.pc().keyboard().tail());
}

TEST_F(LoadingScreen, LoadsEveryFileIntoItsArray) {
    bootWithKeyWaiting();
    game::showLoadingScreen(rig.state());
    const game::GameState& s = rig.state();
    EXPECT_TRUE(holds(s.ZOAMSD, "sprites/zoamsd.til"));
    EXPECT_TRUE(holds(s.ZOAMSD2, "sprites/zoamsd2.til"));
    // Indices follow the numbers in the file names, so element 1 belongs to zoamd1. TILES differs
    // in starting from 0, because its files do.
    EXPECT_TRUE(holds(s.ZOAMD[1], "sprites/zoamd1.til"));
    EXPECT_TRUE(holds(s.ZOAML[3], "sprites/zoaml3.til"));
    EXPECT_TRUE(holds(s.ZOAMSR2, "sprites/zoamsr2.til"));
    EXPECT_TRUE(holds(s.ZOAMR[5], "sprites/zoamr5.til"));
    EXPECT_TRUE(holds(s.ZOAMSU, "sprites/zoamsu.til"));
    EXPECT_TRUE(holds(s.ZOAMU[4], "sprites/zoamu4.til"));
    EXPECT_TRUE(holds(s.ZOAMX1, "sprites/zoamx1.til"));
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(holds(s.NPCS[k], "sprites/npc" + std::to_string(k) + ".til")) << k;
    EXPECT_TRUE(holds(s.NPC1B, "sprites/npc1b.til"));
    EXPECT_TRUE(holds(s.TILES[0], "map/00.map"));
    EXPECT_TRUE(holds(s.TILES[7], "map/07.map"));
    EXPECT_TRUE(holds(s.TILES[72], "map/72.map"));
    EXPECT_TRUE(holds(s.RUSTLE, "map/rustle.map"));
    EXPECT_TRUE(holds(s.RUSTLE2, "map/rustle2.map"));
    EXPECT_TRUE(holds(s.PATCHC, "map/52c.map"));
    EXPECT_TRUE(holds(s.FRPLCLB, "map/54b.map"));
    EXPECT_TRUE(holds(s.FRPLCRC, "map/56c.map"));
    EXPECT_TRUE(holds(s.WLC, "map/58c.map"));  // asked for as 58C.map
    EXPECT_TRUE(holds(s.WRB, "map/59b.map"));
    EXPECT_TRUE(holds(s.WUC, "map/60c.map"));
    EXPECT_TRUE(holds(s.WDB, "map/61b.map"));
    EXPECT_TRUE(holds(s.WDC, "map/61c.map"));
}

TEST_F(LoadingScreen, LoaddataRipplesAwayAndHandsBackEmptyBuffers) {
    bootWithKeyWaiting();
    game::GameState& s = rig.state();
    // Both buffers start out filled with 9, so the zeros found afterwards must have been written
    // by LOADDATA and cannot be left from the boot.
    std::fill(s.BUFFER1.data(), s.BUFFER1.data() + 64000, 9);
    std::fill(s.BUFFER2.data(), s.BUFFER2.data() + 64000, 9);
    game::LOADDATA(s);
    EXPECT_TRUE(
        std::all_of(s.BUFFER1.data(), s.BUFFER1.data() + 64000, [](auto p) { return p == 0; }));
    EXPECT_TRUE(
        std::all_of(s.BUFFER2.data(), s.BUFFER2.data() + 64000, [](auto p) { return p == 0; }));
    const std::vector<std::uint8_t> dac = interaction_test::dacLevels(rig.pc());
    EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](auto level) { return level == 0; }));
    // Shows that the arrays are still loaded after the buffers and the palette have been cleared.
    EXPECT_TRUE(holds(s.ZOAMX1, "sprites/zoamx1.til"));
}

// One damaged file and the error it must raise. The name becomes part of the test's name, so it
// has to be unique and made of letters, digits and underscores. The replacement is read only for
// Replaced and stays empty otherwise.
struct BadFile {
    const char* name;
    std::string file;
    enum { Missing, BadMark, Short, Replaced } damage;
    std::vector<std::uint8_t> replacement;
    int error;
};

std::vector<std::uint8_t> firstBytes(std::vector<std::uint8_t> bytes, std::size_t n) {
    bytes.resize(n);
    return bytes;
}

std::ostream& operator<<(std::ostream& out, const BadFile& bad) {
    return out << bad.file << " -> error " << bad.error;
}

class LoadingScreenBadInput : public LoadingScreen, public testing::WithParamInterface<BadFile> {};

TEST_P(LoadingScreenBadInput, EndsWithTheFilesErrorNumber) {
    const BadFile& bad = GetParam();
    const std::string path = rig.treePath(bad.file);
    // Rebuilds the undamaged file so that one detail can be changed. The palette and the picture
    // have no stored block and get 64000 zeros instead; for the palette this goes unused, as its
    // only case removes the file.
    std::string content = imageFile(
        blocks.count(bad.file) ? blocks.at(bad.file) : std::vector<std::uint8_t>(64000, 0),
        bad.file == "pics/load.pic" ? 0xA000 : 0);
    switch (bad.damage) {
        case BadFile::Missing:
            rig.removeTree(bad.file);
            break;
        case BadFile::BadMark:
            rig.writeTree(bad.file, "\x7F" + content.substr(1));
            break;
        case BadFile::Short:
            // Drops the final byte only, so the file starts like a whole one and runs out at its
            // very end.
            rig.writeTree(bad.file, content.substr(0, content.size() - 1));
            break;
        case BadFile::Replaced:
            rig.writeTree(bad.file, imageFile(bad.replacement));
            break;
    }
    // With the key already waiting, a load that wrongly succeeds passes the key wait and fails the
    // comparison instead of stalling the test.
    bootWithKeyWaiting();
    EXPECT_EQ(errorOf([&] { game::LOADDATA(rig.state()); }), bad.error);
}

// The error follows the damage: a missing file gives 53, a bad mark 54, a short file 62 and an
// unusable block 5. The off-screen smiley has only 3200 pixels, fewer than the 3221 bytes of the
// too large one, but 80 rows from y 127 reach row 206, beyond the last row 199. The final bar case
// is 24 bytes long, one less than the bar that is too large, yet its 5 by 5 block needs 25 bytes
// for the pixels alone.
INSTANTIATE_TEST_SUITE_P(
    LoadingScreen, LoadingScreenBadInput,
    testing::Values(BadFile{"no_palette", "data/load.pal", BadFile::Missing, {}, 53},
                    BadFile{"no_picture", "pics/load.pic", BadFile::Missing, {}, 53},
                    BadFile{"short_picture", "pics/load.pic", BadFile::Short, {}, 62},
                    BadFile{"no_sprite", "sprites/zoaml3.til", BadFile::Missing, {}, 53},
                    BadFile{"no_character", "sprites/npc4.til", BadFile::Missing, {}, 53},
                    BadFile{"no_tile_07", "map/07.map", BadFile::Missing, {}, 53},
                    BadFile{"no_frame_61c", "map/61c.map", BadFile::Missing, {}, 53},
                    BadFile{"no_smiley_7", "sprites/smiles7.til", BadFile::Missing, {}, 53},
                    BadFile{"tile_bad_mark", "map/40.map", BadFile::BadMark, {}, 54},
                    BadFile{"sprite_bad_mark", "sprites/zoamu2.til", BadFile::BadMark, {}, 54},
                    BadFile{"short_character", "sprites/npc3.til", BadFile::Short, {}, 62},
                    BadFile{"bar_too_large", "sprites/bar.til", BadFile::Replaced,
                            std::vector<std::uint8_t>(25, 1), 5},
                    BadFile{"sprite_too_large", "sprites/zoamsd.til", BadFile::Replaced,
                            std::vector<std::uint8_t>(645, 1), 5},
                    BadFile{"tile_too_large", "map/12.map", BadFile::Replaced,
                            std::vector<std::uint8_t>(805, 1), 5},
                    BadFile{"overlay_too_large", "map/rustle.map", BadFile::Replaced,
                            std::vector<std::uint8_t>(405, 1), 5},
                    BadFile{"smiley_too_large", "sprites/smiles2.til", BadFile::Replaced,
                            std::vector<std::uint8_t>(3221, 1), 5},
                    BadFile{"smiley_off_screen", "sprites/smiles9.til", BadFile::Replaced,
                            solidBlock(40, 80, 1), 5},
                    BadFile{"bar_block_past_its_data", "sprites/bar.til", BadFile::Replaced,
                            firstBytes(solidBlock(5, 5, 1), 24), 5}),
    [](const testing::TestParamInfo<BadFile>& info) { return info.param.name; });

}  // namespace

// The smiley run: frames 1 to 15 hold DELAY(SPEED + 250), frames 16 to 23 DELAY(SPEED + 50),
// each followed by a progress step. Every step moves the cycled colours, so the smiley's colour
// on the screen changes once a frame: the quiet times between changes, sampled every 20 ms,
// are the frames' holds.
TEST_F(LoadingScreen, SmileyFramesHoldLongThenShort) {
    std::string script;
    for (int ms = 20; ms <= 20000; ms += 20)
        script += std::to_string(ms) + " shot s" + std::to_string(ms) + "\n";
    // Boots directly because bootWithKeyWaiting() pushes no key when it is given a script, and
    // this run needs both the shots and a waiting key.
    rig.boot(script);
    rig.state().SPEED = 3;
    rig.pc().keyboard().push({'k', 0x25});
    const int startMs = static_cast<int>(rig.nowNs() / 1'000'000);
    game::showLoadingScreen(rig.state());
    const int endMs = static_cast<int>(rig.nowNs() / 1'000'000);
    // The last shot is taken at 20000 ms; a longer run would have frames that no shot covers.
    ASSERT_LT(endMs, 20000);

    std::vector<int> changes;  // shot times at which the smiley's colour differs from before
    std::array<std::uint8_t, 3> previous{};
    // Starts at the first multiple of 20 after the start: 1234 gives 1240, and 1240 itself gives
    // 1260.
    for (int ms = (startMs / 20 + 1) * 20; ms < endMs; ms += 20) {
        image::Picture picture;
        ASSERT_TRUE(image::readPng(rig.treePath("shots/s" + std::to_string(ms) + ".png"), picture))
            << ms;
        const std::uint8_t* rgb = picture.pixel(144, 127);
        const std::array<std::uint8_t, 3> now{rgb[0], rgb[1], rgb[2]};
        if (now != previous) changes.push_back(ms);
        previous = now;
    }
    // A progress step itself takes a few samples; the quiet times between steps are the
    // holds. The loading before the run has short pauses of its own, so short holds count
    // from the first long one on.
    int longHolds = 0, shortHolds = 0;
    for (std::size_t i = 1; i < changes.size(); ++i) {
        // Differences are multiples of 20. With SPEED 3 the holds are 253 and 53, so they read as
        // about 240 or 260 and 40 or 60, inside the two ranges below. A difference of exactly 20
        // means neighbouring samples within a progress step and counts as neither.
        const int quiet = changes[i] - changes[i - 1];
        if (quiet >= 200 && quiet <= 300) ++longHolds;
        if (quiet > 20 && quiet <= 100 && longHolds > 0) ++shortHolds;
    }
    EXPECT_EQ(longHolds, 15);
    EXPECT_EQ(shortHolds, 8);
}
