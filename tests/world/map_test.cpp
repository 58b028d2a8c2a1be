// DOMAP (the location map file) and GETNEWLOC (the doors).
#include <gtest/gtest.h>

#include "game/world/map.h"
#include "platform/dos/errors.h"
#include "tests/support/case_name.h"
#include "world_fixture.h"

namespace {

using testing_pc::errorOf;
using world_test::WorldTest;

class Domap : public WorldTest {
protected:
    // The file must exist and LOC must name it before DOMAP runs, because DOMAP takes the location
    // from LOC. An error raised by DOMAP passes through to the caller.
    void load(const std::string& location, const std::string& text) {
        world.writeMap(location, text);
        state.LOC = location;
        game::DOMAP(state);
    }
};

TEST_F(Domap, FillsRowByRowAndIgnoresWhatFollows) {
    // Commas, spaces, line ends and an empty line all separate numbers. The size asks for 3 * 2 =
    // 6 of the eight tiles, so 7 and 8 are left over.
    load("house_n", "3, 2\r\n 1,2,3\n4 5\n\n6, 7, 8\n");
    EXPECT_EQ(state.SIZEX, 3);
    EXPECT_EQ(state.SIZEY, 2);
    // Indexed row first, as the file is laid out, while MAP takes the column first.
    const float expected[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(state.MAP(x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(state.MAP(3, 0), 0) << "the numbers after the last row are not read";
    EXPECT_EQ(state.MAP(0, 2), 0);
    // The load has to give file number 1 back when it is done.
    EXPECT_FALSE(pc.dos().isOpen(1));
}

TEST_F(Domap, ASmallerMapKeepsThePreviousValuesOutsideItsSize) {
    load("tavro", world.mapText(4, 3, 7));
    // MAP is not cleared by a load. The 2 x 2 house replaces only the corner of the 4 x 3 town,
    // and the sevens around it survive. Code that looks past SIZEX or SIZEY therefore sees the
    // previous location.
    load("house_n", world.mapText(2, 2, 5));
    EXPECT_EQ(state.MAP(1, 1), 5);
    EXPECT_EQ(state.MAP(2, 0), 7);
    EXPECT_EQ(state.MAP(0, 2), 7);
    EXPECT_EQ(state.MAP(3, 2), 7);
    EXPECT_EQ(state.MAP(4, 0), 0);
    EXPECT_EQ(state.MAP(-1, 0), 0) << "row and column -1 are never written";
    EXPECT_EQ(state.MAP(0, -1), 0);
}

TEST_F(Domap, ReadsFromTheDataFolderWhateverIsOpenOrCurrent) {
    world.folder.write("house_n.map", "1,1\n9\n");  // a decoy in the game folder itself
    pc.dos().chdir(world.folder.str());
    // File number 1 is already taken, and by the decoy. A result of 9 would mean the load read
    // from this open file or from the current folder.
    pc.dos().open(1, "house_n.map", platform::FileMode::Input);
    load("house_n", "1,1\n4\n");
    EXPECT_EQ(state.MAP(0, 0), 4);
}

TEST_F(Domap, FractionalAndNegativeSizesCountWholeSquaresOnly) {
    // A width of 2.5 covers columns 0 and 1; the third number is not stored, so column 2 keeps its
    // 0.
    load("house_n", "2.5,1\n1,2,3\n");
    EXPECT_EQ(state.MAP(1, 0), 2);
    EXPECT_EQ(state.MAP(2, 0), 0);
    // The file has no tiles at all, so trying to read even one would end in an error instead of
    // leaving the 1 from the load before.
    load("house_n", "-3,4\n");
    EXPECT_EQ(state.SIZEX, -3);
    EXPECT_EQ(state.MAP(0, 0), 1) << "nothing is read";
    load("house_n", "0,0\n");
    EXPECT_EQ(state.SIZEY, 0);
}

struct BadMap {
    const char* name;
    const char* text;  // nullptr: no file
    // The BASIC error number DOMAP must end with.
    int error;
};

class DomapErrors : public Domap, public ::testing::WithParamInterface<BadMap> {};

TEST_P(DomapErrors, EndWithTheBasicError) {
    const BadMap& bad = GetParam();
    if (bad.text) world.writeMap("house_n", bad.text);
    state.LOC = "house_n";
    // The two sizes past 61 come without tiles, yet they must give the subscript error and not the
    // end of file one. The size is therefore checked before the first tile is read.
    EXPECT_EQ(errorOf([&] { game::DOMAP(state); }), bad.error);
    for (int x = 0; x <= 60; ++x) ASSERT_EQ(state.MAP(x, 1), 0) << "row 1 is never reached";
}

// "1e30" still fits a single and fails only as a subscript, while "1e999" already overflows as a
// number. "empty_and_tall" shows that the height is checked even when a width of 0 leaves nothing
// to read.
INSTANTIATE_TEST_SUITE_P(
    Cases, DomapErrors,
    ::testing::Values(BadMap{"missing", nullptr, platform::err::FileNotFound},
                      BadMap{"empty", "", platform::err::InputPastEnd},
                      BadMap{"no_height", "3\n", platform::err::InputPastEnd},
                      BadMap{"short_row", "3,2\n1,2\n", platform::err::InputPastEnd},
                      BadMap{"too_wide", "62,1\n", platform::err::SubscriptOutOfRange},
                      BadMap{"too_high", "1,62\n", platform::err::SubscriptOutOfRange},
                      BadMap{"huge", "1e30,1\n", platform::err::SubscriptOutOfRange},
                      BadMap{"beyond_single", "1e999,1\n", platform::err::Overflow},
                      BadMap{"empty_and_tall", "0,40000\n", platform::err::SubscriptOutOfRange}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Domap, TheLargestMapFits) {
    std::string text = "61,61\n";
    // The 61 * 61 = 3721 tiles cycle through 0 to 72. The last has index 3720, and 3720 % 73 = 70,
    // so a load that slips by one tile gives a different number in the far corner.
    for (int i = 0; i < 61 * 61; ++i) text += std::to_string(i % 73) + ",";
    load("tavro", text);
    EXPECT_EQ(state.MAP(60, 60), static_cast<float>((61 * 61 - 1) % 73));
}

TEST_F(Domap, KeepsTileNumbersAsRead) {
    load("house_n", "3,1\n-1,99,1.5\n");  // out of range ones fail only when drawn
    EXPECT_EQ(state.MAP(0, 0), -1);
    EXPECT_EQ(state.MAP(1, 0), 99);
    EXPECT_EQ(state.MAP(2, 0), 1.5);
}

// ---------------------------------------------------------------------------------------------
// GETNEWLOC

struct Door {
    // The location the player leaves and the map square stood on. GETNEWLOC is given both as
    // arguments.
    const char* from;
    int mapX, mapY;
    const char* to;
    // Where the player then is: view, window square, map square.
    float visibleX, visibleY;
    // The window square, then the map square. They must agree with the view: leaving "house_n1"
    // the view is (2, 6) and the window square (8, 5), which makes map square (10, 11).
    int x, y, newMapX, newMapY;
    const char* present;
    // The character's square: (7, 6) inside a house, (0, 0) once back in town.
    int nx, ny;
    float npc;  // NPC afterwards (it starts at 9)
};

class Getnewloc : public WorldTest, public ::testing::WithParamInterface<Door> {};

TEST_P(Getnewloc, MovesThePlayerThroughTheDoor) {
    const Door& d = GetParam();
    // Start values that differ from what the doors set, so a field that was not assigned shows up.
    // NPC is the exception on the way out, where it must keep its 9.
    state.NPC = 9;
    state.PRESENT = "?";
    state.NX = state.NY = 33;
    std::int16_t mapX = static_cast<std::int16_t>(d.mapX), mapY = static_cast<std::int16_t>(d.mapY);
    // The position is passed by reference and replaced with the arrival square, while the name of
    // the new location is the return value.
    EXPECT_EQ(game::GETNEWLOC(state, d.from, mapX, mapY), d.to);
    EXPECT_EQ(mapX, d.newMapX);
    EXPECT_EQ(mapY, d.newMapY);
    EXPECT_EQ(state.VISIBLEX, d.visibleX);
    EXPECT_EQ(state.VISIBLEY, d.visibleY);
    EXPECT_EQ(state.X, d.x);
    EXPECT_EQ(state.Y, d.y);
    EXPECT_EQ(state.PRESENT, d.present);
    EXPECT_EQ(state.NX, d.nx);
    EXPECT_EQ(state.NY, d.ny);
    EXPECT_EQ(state.NPC, d.npc);
}

// A town door needs its exact square. A house is left from row 9 whatever the column, which is why
// columns 0, 60 and -1 are tried.
INSTANTIATE_TEST_SUITE_P(
    Doors, Getnewloc,
    ::testing::Values(Door{"tavro", 3, 4, "house_n", 0, 0, 7, 8, 7, 8, "y", 7, 6, 1},
                      Door{"tavro", 10, 10, "house_n1", 0, 0, 7, 8, 7, 8, "y", 7, 6, 2},
                      Door{"tavro", 16, 4, "house_n2", 0, 0, 7, 8, 7, 8, "y", 7, 6, 3},
                      Door{"tavro", 15, 19, "house_n3", 0, 0, 7, 8, 7, 8, "y", 7, 6, 4},
                      Door{"tavro", 24, 10, "house_n4", 0, 0, 7, 8, 7, 8, "y", 7, 6, 5},
                      Door{"house_n", 7, 9, "tavro", 0, 0, 3, 5, 3, 5, "n", 0, 0, 9},
                      Door{"house_n1", 0, 9, "tavro", 2, 6, 8, 5, 10, 11, "n", 0, 0, 9},
                      Door{"house_n2", 60, 9, "tavro", 8, 0, 8, 5, 16, 5, "n", 0, 0, 9},
                      Door{"house_n3", 7, 9, "tavro", 7, 14, 8, 5, 15, 19, "n", 0, 0, 9},
                      Door{"house_n4", -1, 9, "tavro", 16, 6, 8, 5, 24, 11, "n", 0, 0, 9}),
    [](const auto& info) { return std::string(info.param.from) + "_to_" + info.param.to; });

struct NoDoor {
    const char* from;
    int mapX, mapY;
};

class GetnewlocNoDoor : public WorldTest, public ::testing::WithParamInterface<NoDoor> {};

TEST_P(GetnewlocNoDoor, ChangesNothing) {
    const NoDoor& d = GetParam();
    world.placePlayer(d.mapX, d.mapY, 1, 2);
    world.placeCharacter(2, 4, 5);
    // Passing the state's own MAPX and MAPY means that a stray write to the arguments would show
    // in the state as well. An empty name means there is no door here.
    EXPECT_EQ(game::GETNEWLOC(state, d.from, state.MAPX, state.MAPY), "");
    EXPECT_EQ(state.MAPX, d.mapX);
    EXPECT_EQ(state.MAPY, d.mapY);
    EXPECT_EQ(state.VISIBLEX, 1);
    EXPECT_EQ(state.VISIBLEY, 2);
    // The view was placed at (1, 2), so the window square is the map square less that.
    EXPECT_EQ(state.X, d.mapX - 1);
    EXPECT_EQ(state.Y, d.mapY - 2);
    EXPECT_EQ(state.PRESENT, "y");
    EXPECT_EQ(state.NX, 4);
    EXPECT_EQ(state.NY, 5);
    EXPECT_EQ(state.NPC, 2);
}

// Mostly near misses: one square below, beside or above a door, and one row short of a house's
// exit. "house_n4" at (24, 10) uses a town door's square inside a house, "Tavro" shows that case
// matters, and "cellar" is on row 9 but is no known house.
INSTANTIATE_TEST_SUITE_P(Squares, GetnewlocNoDoor,
                         ::testing::Values(NoDoor{"tavro", 3, 5}, NoDoor{"tavro", 4, 4},
                                           NoDoor{"tavro", 7, 8}, NoDoor{"tavro", 10, 9},
                                           NoDoor{"house_n", 3, 8}, NoDoor{"house_n4", 24, 10},
                                           NoDoor{"Tavro", 3, 4}, NoDoor{"cellar", 5, 9}),
                         [](const auto& info) {
                             return std::string(info.param.from) + "_at_" +
                                    std::to_string(info.param.mapX) + "_" +
                                    std::to_string(info.param.mapY);
                         });

}  // namespace
