// The four steps and COLDEC: blocking, the bed, scrolling ranges, the walking frames, chained
// steps while a key is held, and doors.
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "game/world/map.h"
#include "game/world/movement.h"
#include "game/world/render.h"
#include "tests/support/case_name.h"
#include "world_fixture.h"

namespace {

using testing_pc::machineTimeOf;
using world_test::QuitCalled;
using world_test::standingColour;
using world_test::tileColour;
using world_test::walkingColour;
using world_test::World;

// The values index dirs and standingColour, so the order here must stay the same as in both.
enum Dir { Down, Up, Left, Right };

struct DirInfo {
    const char* face;
    // The step under test. It changes the state it is given and returns nothing, so the tests read
    // the result from the state, the screen and the machine's clock.
    void (*move)(game::GameState&);
    // The square the step heads for, relative to the player; rows grow downwards.
    int dx, dy;
};

constexpr std::array<DirInfo, 4> dirs{{
    {"d", game::MOVEDOWN, 0, 1},
    {"u", game::MOVEUP, 0, -1},
    {"l", game::MOVELEFT, -1, 0},
    {"r", game::MOVERIGHT, 1, 0},
}};

const char* dirName(Dir d) {
    return dirs[d].face;
}

// One DELAY(25) of the fixture's calibrated machine.
std::int64_t delay25Ns() {
    // The World is built once, only to read its calibrated delay, and the value is kept for later
    // calls.
    static const std::int64_t ns = World().delay25Ns;
    return ns;
}

// One walking frame: the squares the renderer draws (16 x 11 facing up or down, 17 x 10
// sideways; it reads the keyboard only when a key is waiting), DELAY(25) and the keyboard poll
// after the frame.
std::int64_t frameNs(Dir d) {
    const int squares = d == Down || d == Up ? 16 * 11 : 17 * 10;
    // The tests compare elapsed time for equality with multiples of this sum, so one extra map
    // draw, delay or key poll in a frame makes them fail.
    return squares * platform::cost::mapSquareNs + delay25Ns() + platform::cost::keyPollNs;
}

// An input script pressing `key` every 10 ms for 60 s from the tests' start.
std::string holding(const char* key) {
    std::ostringstream out;
    // The first key has an absolute time in milliseconds; each "+10" counts from the line before
    // it.
    out << World::startNs / 1'000'000 << " key " << key << "\n";
    for (int i = 0; i < 6000; ++i) out << "+10 key " << key << "\n";
    return out.str();
}

// ---------------------------------------------------------------------------------------------
// One step from (5, 5) of a 16 x 10 room, where no step scrolls.

struct StepCase {
    const char* name;
    Dir dir;
    // Tile 28 is the bed, and it matters on both ends of the step: some directions may not enter
    // it and one may not leave it.
    float own, target;  // tiles of the player's square and the target square
    bool characterOnTarget;
    bool moves;
    // How often the step must have called the fixture's snooze.
    int snoozes;
    // Only the map edge case overrides this column.
    int mapX = 5;
};

class Step : public ::testing::TestWithParam<StepCase> {};

TEST_P(Step, MovesOrOnlyTurns) {
    const StepCase& c = GetParam();
    const DirInfo& d = dirs[c.dir];
    World world;
    game::GameState& state = world.state;
    world.setMap(16, 10, 0);
    world.placePlayer(c.mapX, 5);
    state.MAP(c.mapX, 5) = c.own;
    // For "left_edge" this puts plain ground in column -1, so it is the edge of the map that stops
    // the step there and not a tile.
    state.MAP(c.mapX + d.dx, 5 + d.dy) = c.target;
    state.PRESENT = "n";  // the character's square blocks all the same
    if (c.characterOnTarget) {
        state.NX = static_cast<std::int16_t>(c.mapX + d.dx);
        state.NY = static_cast<std::int16_t>(5 + d.dy);
    } else {
        // Square (40, 40) is outside the 16 x 10 room, so the character cannot be in the way.
        state.NX = state.NY = 40;
    }
    // None of the four steps sets this face, so a step that leaves FACE alone is caught.
    state.FACE = "x";
    game::DRAWMAP(state, 0, 0);  // the last map picture a blocked step turns over
    // Keys typed before the step must be thrown away. They may neither be left waiting nor start a
    // second square, although MOVEUP goes on for any key that arrives while it walks.
    world.push('a', 30);

    const std::int64_t elapsed = machineTimeOf(world.pc, [&] { d.move(state); });

    EXPECT_EQ(state.FACE, d.face);
    EXPECT_EQ(world.snoozes, c.snoozes);
    EXPECT_FALSE(world.keysWaiting());
    const int steps = c.moves ? 1 : 0;
    EXPECT_EQ(state.MAPX, c.mapX + steps * d.dx);
    EXPECT_EQ(state.MAPY, 5 + steps * d.dy);
    // The view stays at 0 here, so window and map squares are equal.
    EXPECT_EQ(state.X, c.mapX + steps * d.dx);
    EXPECT_EQ(state.Y, 5 + steps * d.dy);
    EXPECT_EQ(state.VISIBLEX, 0);
    EXPECT_EQ(state.VISIBLEY, 0);
    // The standing sprite on the square the player ends on (a bed there covers its feet).
    EXPECT_EQ(world.screenAt(20 * state.X, 20 * state.Y - 12), standingColour[c.dir]);
    // The last sprite row above the square, which a bed leaves visible. The next check is the
    // bottom row of the square itself, where tile 28 covers the feet.
    EXPECT_EQ(world.screenAt(20 * state.X + 19, 20 * state.Y - 1), standingColour[c.dir]);
    EXPECT_EQ(world.screenAt(20 * state.X + 19, 20 * state.Y + 19),
              (c.moves ? c.target : c.own) == 28 ? tileColour(28) : standingColour[c.dir]);
    if (c.moves) {
        EXPECT_EQ(elapsed, 10 * frameNs(c.dir));
    } else {
        EXPECT_EQ(elapsed, delay25Ns()) << "the turn waits 25 ms and draws no map";
        // The 1 comes from the DRAWMAP before the step. Another map draw would have moved the
        // counter on.
        EXPECT_EQ(state.ANIMATION, 1);
    }
}

// A bed can be entered only sideways, and it cannot be left downwards. It snoozes on a sideways
// step onto it and on a sideways step that is blocked while lying there, but not when the way up
// is blocked. Solid tiles are matched exactly, so 3 blocks and 3.5 is walked on.
INSTANTIATE_TEST_SUITE_P(
    Cases, Step,
    ::testing::Values(StepCase{"down_free", Down, 0, 0, false, true, 0},
                      StepCase{"up_free", Up, 0, 0, false, true, 0},
                      StepCase{"left_free", Left, 0, 0, false, true, 0},
                      StepCase{"right_free", Right, 0, 0, false, true, 0},
                      StepCase{"down_solid", Down, 0, 3, false, false, 0},
                      StepCase{"up_solid", Up, 0, 64, false, false, 0},
                      StepCase{"left_solid", Left, 0, 23, false, false, 0},
                      StepCase{"right_solid", Right, 0, 54, false, false, 0},
                      StepCase{"down_character", Down, 0, 0, true, false, 0},
                      StepCase{"up_character", Up, 0, 0, true, false, 0},
                      StepCase{"left_character", Left, 0, 0, true, false, 0},
                      StepCase{"right_character", Right, 0, 0, true, false, 0},
                      StepCase{"down_onto_bed", Down, 0, 28, false, false, 0},
                      StepCase{"up_onto_bed", Up, 0, 28, false, false, 0},
                      StepCase{"left_onto_bed", Left, 0, 28, false, true, 1},
                      StepCase{"right_onto_bed", Right, 0, 28, false, true, 1},
                      StepCase{"down_from_bed", Down, 28, 0, false, false, 0},
                      StepCase{"up_from_bed", Up, 28, 0, false, true, 0},
                      StepCase{"left_from_bed", Left, 28, 0, false, true, 0},
                      StepCase{"left_blocked_on_bed", Left, 28, 3, false, false, 1},
                      StepCase{"right_blocked_on_bed", Right, 28, 3, false, false, 1},
                      StepCase{"up_blocked_on_bed", Up, 28, 3, false, false, 0},
                      StepCase{"left_edge", Left, 0, 0, false, false, 0, 0},
                      StepCase{"fraction_is_ground", Right, 0, 3.5f, false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Which steps scroll: walking the length of an open map and back.

struct Walk {
    Dir dir;
    int width, height;
    // The starting map square and the view's corner. The view has to suit the square, since the
    // scrolling steps change it one square at a time.
    int fromX, fromY, viewX, viewY;
    int steps;
    int scrollFirst, scrollLast;  // the squares (MAPX or MAPY) steps from which scroll
};

class ScrollRange : public ::testing::TestWithParam<Walk> {};

TEST_P(ScrollRange, ScrollsFromTheSquaresOfTheRange) {
    const Walk& w = GetParam();
    const DirInfo& d = dirs[w.dir];
    World world;
    game::GameState& state = world.state;
    world.setMap(w.width, w.height, 0);
    world.placePlayer(w.fromX, w.fromY, w.viewX, w.viewY);
    const bool vertical = d.dy != 0;
    for (int i = 0; i < w.steps; ++i) {
        const int from = vertical ? state.MAPY : state.MAPX;
        // A step scrolls when it moves the view; otherwise the player's window square changes.
        // Comparing the view before and after tells the two apart.
        const float viewBefore = vertical ? state.VISIBLEY : state.VISIBLEX;
        d.move(state);
        const bool scrolled = (vertical ? state.VISIBLEY : state.VISIBLEX) != viewBefore;
        const bool inRange = from >= w.scrollFirst && from <= w.scrollLast;
        EXPECT_EQ(scrolled, inRange) << "step from " << from;
        // Map square = view + window square has to hold after each step, whichever of the two
        // moved.
        ASSERT_EQ(state.MAPX, state.VISIBLEX + state.X);
        ASSERT_EQ(state.MAPY, state.VISIBLEY + state.Y);
        // This stops the test at once, because a step that was blocked would make the later range
        // checks meaningless.
        ASSERT_EQ(vertical ? state.MAPY : state.MAPX, from + (vertical ? d.dy : d.dx));
    }
    EXPECT_GE(state.VISIBLEY, 0);
    // Only rows are checked. Sideways the view may run past the edge: the walk right ends with
    // column 18 at the left of a 16 column window on a map 30 wide.
    EXPECT_LE(state.VISIBLEY + 10, w.height) << "the view never shows rows past the bottom";
}

// Each range is as long as the view's travel. Walking down scrolls from rows 5 to 18, which is 14
// steps, and 14 + 10 rows is the height of 24. Walking up scrolls from 19 to 6 and takes the same
// 14 back to 0.
INSTANTIATE_TEST_SUITE_P(Walks, ScrollRange,
                         ::testing::Values(Walk{Down, 16, 24, 5, 0, 0, 0, 23, 5, 18},
                                           Walk{Up, 16, 24, 5, 23, 0, 14, 23, 6, 19},
                                           Walk{Right, 30, 10, 0, 5, 0, 0, 26, 8, 25},
                                           Walk{Left, 30, 10, 25, 5, 17, 0, 25, 9, 25}),
                         [](const auto& info) {
                             return std::string("face_") + dirName(info.param.dir);
                         });

TEST(ScrollBand, WalkingBackFromPastTheRightEdgeBringsTheViewBack) {
    World world;
    game::GameState& state = world.state;
    world.setMap(30, 10, 0);
    world.placePlayer(0, 5);
    // The first 8 steps move the player across the window, the 18 from squares 8 to 25 scroll, and
    // the last one moves the player again, to window column 9.
    for (int i = 0; i < 27; ++i) game::MOVERIGHT(state);
    EXPECT_EQ(state.MAPX, 27);
    EXPECT_EQ(state.VISIBLEX, 18) << "four columns past the edge";
    EXPECT_EQ(state.X, 9);
    // The way back must scroll the same 18 columns. One too few would leave the view off 0 at the
    // end, and one too many would make it negative on the way.
    for (int i = 0; i < 27; ++i) {
        game::MOVELEFT(state);
        ASSERT_GE(state.X, 0);
        ASSERT_GE(state.VISIBLEX, 0);
    }
    EXPECT_EQ(state.MAPX, 0);
    EXPECT_EQ(state.VISIBLEX, 0);
    EXPECT_EQ(state.X, 0);
}

// ---------------------------------------------------------------------------------------------
// The walking frames, seen on the screen one frame at a time: an Esc typed while the next
// frame's map is drawn stops the step there (the test's QUIT), with frame k still showing.

struct FrameCase {
    Dir dir;
    bool scrolls;
};

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, ShowTheSpriteSequenceAndTheOffsets) {
    const FrameCase& c = GetParam();
    const DirInfo& d = dirs[c.dir];
    // The sprite for frames 1 to 10; 0 stands for the standing sprite, which the last frame shows.
    const int walkingSprite[] = {3, 1, 2, 1, 3, 4, 5, 4, 3, 0};
    // Frame k is shifted by 3 * (k - 1) pixels, cut off at the 20 of a full square: frame 7 gives
    // 18, and frame 8 gives 20 instead of 21.
    const int scrollOffset[] = {0, 3, 6, 9, 12, 15, 18, 20, 20, 20};
    const bool vertical = d.dy != 0;
    // Each frame needs a fresh World, because the exception leaves the step half done.
    for (int k = 1; k <= 10; ++k) {
        std::string script;
        // Frame 10 is the last, so there the step is left to finish by itself. For the others the
        // 4 ms extra put the key inside the drawing of the next map, after frame k has been shown.
        if (k < 10)
            // Esc arrives while frame k + 1 draws its map.
            script = std::to_string((World::startNs + k * frameNs(c.dir)) / 1'000'000 + 4) +
                     " key Esc\n";
        World world(script);
        game::GameState& state = world.state;
        world.setMap(40, 40, 0);
        // Scrolling: the player on window square (8, 5); still: on (4, 4) with the view at 0.
        const int viewX = c.scrolls ? 2 : 0, viewY = c.scrolls ? 5 : 0;
        // Map square (10, 10) is far enough from the edges for all four directions to scroll.
        // Square (4, 4) is so near the top left corner that none of them does.
        world.placePlayer(viewX + (c.scrolls ? 8 : 4), viewY + (c.scrolls ? 5 : 4), viewX, viewY);
        state.MAP(viewX + 2, viewY + 2) = 2;  // a marker square on window square (2, 2)
        // The sprite's place before the step. It has to be saved now, as the expected positions
        // are counted from it.
        const int restX = state.PUTX, restY = state.PUTY;
        if (k < 10) {
            EXPECT_THROW(d.move(state), QuitCalled) << "frame " << k;
        } else {
            d.move(state);
        }
        const std::uint8_t sprite = walkingSprite[k - 1]
                                        ? walkingColour(c.dir, walkingSprite[k - 1])
                                        : standingColour[c.dir];
        const auto spriteAt = World::find(world.pc.video().vram(), sprite);
        const auto markerAt = World::find(world.pc.video().vram(), tileColour(2));
        // Both results are dereferenced below, so a colour that is not on the screen must end the
        // test here.
        ASSERT_TRUE(spriteAt && markerAt) << "frame " << k;
        int moveX = 0, moveY = 0, shiftX = 0, shiftY = 0;
        if (c.scrolls) {
            // The map slides against the step.
            shiftX = -d.dx * scrollOffset[k - 1];
            shiftY = -d.dy * scrollOffset[k - 1];
        } else {
            // Without scrolling the sprite itself moves, 3 pixels a frame up or down and 2
            // sideways. Frame 7 is at 20 (21 cut off) or at 14, and both reach 20 by frame 10.
            const int moved = vertical ? std::min(3 * k, 20) : 2 * k;
            moveX = d.dx * moved;
            moveY = d.dy * moved;
        }
        // While the map scrolls, moveX and moveY stay 0: the sprite keeps its place and only the
        // marker slides. Without scrolling it is the other way round.
        EXPECT_EQ(spriteAt->first, restX + moveX) << "frame " << k;
        EXPECT_EQ(spriteAt->second, restY + moveY) << "frame " << k;
        EXPECT_EQ(markerAt->first, 40 + shiftX) << "frame " << k;
        EXPECT_EQ(markerAt->second, 40 + shiftY) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, Frames,
                         ::testing::Values(FrameCase{Down, true}, FrameCase{Up, true},
                                           FrameCase{Left, true}, FrameCase{Right, true},
                                           FrameCase{Down, false}, FrameCase{Up, false},
                                           FrameCase{Left, false}, FrameCase{Right, false}),
                         [](const auto& info) {
                             return std::string(dirName(info.param.dir)) +
                                    (info.param.scrolls ? "_scrolling" : "_still");
                         });

// ---------------------------------------------------------------------------------------------
// Holding a key: the frames each square takes and where the walk ends.

struct HoldCase {
    const char* name;
    Dir dir;
    const char* key;  // "" for none
    int fromX, fromY;
    // The distance is counted from the starting square, so a wall at 5 leaves 4 squares to walk.
    int wall;     // squares to the first solid one ahead (0: none)
    int squares;  // squares walked
    int frames;   // walking frames in all
    // The walk ended at the wall, which costs one more turn without a map draw.
    bool endsBlocked;
};

class Holding : public ::testing::TestWithParam<HoldCase> {};

TEST_P(Holding, ChainsSteps) {
    const HoldCase& c = GetParam();
    const DirInfo& d = dirs[c.dir];
    // An empty script leaves the keyboard silent, so the step runs its full ten frames.
    World world(*c.key ? holding(c.key) : "");
    game::GameState& state = world.state;
    world.setMap(16, 10, 0);
    world.placePlayer(c.fromX, c.fromY);
    if (c.wall) state.MAP(c.fromX + c.wall * d.dx, c.fromY + c.wall * d.dy) = 3;
    const std::int64_t elapsed = machineTimeOf(world.pc, [&] { d.move(state); });
    EXPECT_EQ(state.MAPX, c.fromX + c.squares * d.dx);
    EXPECT_EQ(state.MAPY, c.fromY + c.squares * d.dy);
    // Equal time shows how many frames were drawn: 4 squares of 8 frames plus the turn at the wall
    // for the walk down, 3 squares of 7 plus the turn for the walk up.
    EXPECT_EQ(elapsed, c.frames * frameNs(c.dir) + (c.endsBlocked ? delay25Ns() : 0));
}

// MOVEDOWN chains only on its own arrow, while MOVEUP accepts any key. A held key makes MOVELEFT
// and MOVERIGHT return early after one square, at frames 7 and 9, without chaining.
INSTANTIATE_TEST_SUITE_P(
    Cases, Holding,
    ::testing::Values(HoldCase{"down_arrow_8_frames_a_square", Down, "Down", 5, 1, 5, 4, 32, true},
                      HoldCase{"down_other_key_does_not_chain", Down, "Up", 5, 1, 5, 1, 10, false},
                      HoldCase{"up_any_key_7_frames_a_square", Up, "a", 5, 8, 4, 3, 21, true},
                      HoldCase{"left_returns_after_frame_7", Left, "Left", 5, 5, 0, 1, 7, false},
                      HoldCase{"right_returns_after_frame_9", Right, "x", 5, 5, 0, 1, 9, false},
                      HoldCase{"no_key_ten_frames_down", Down, "", 5, 5, 0, 1, 10, false},
                      HoldCase{"no_key_ten_frames_left", Left, "", 5, 5, 0, 1, 10, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Doors met on a held walk, and COLDEC itself.

class Doors : public ::testing::Test {
protected:
    // The script is fixed when the World is built, so the key is already held when a test makes
    // its first move.
    Doors() : world(holding("Down")) {}
    void SetUp() override {
        world.writeMap("house_n", World::mapText(16, 10, 0));
        // The town, with its first door at (3, 4) and a wall at (3, 8).
        world.writeMap("tavro", World::mapText(16, 10, 0, {{3, 8, 3}}));
    }
    World world;
    // A reference into world, which is why world has to be declared first.
    game::GameState& state = world.state;
};

TEST_F(Doors, HoldingDownWalksOutOfAHouseAndOnInTheTown) {
    state.LOC = "house_n";
    game::DOMAP(state);
    // Three squares above the exit row 9, in the column where the town has its first door.
    world.placePlayer(3, 6);
    state.PRESENT = "y";
    // The character stands clear of column 3, so it cannot stop the walk.
    state.NX = 7;
    state.NY = 5;
    // A single call covers everything: down to row 9, through the door to (3, 5) in the town, and
    // on through rows 6 and 7 until the wall at row 8 ends it.
    game::MOVEDOWN(state);
    EXPECT_EQ(state.LOC, "tavro");
    EXPECT_EQ(state.PRESENT, "n");
    EXPECT_EQ(state.MAPX, 3);
    EXPECT_EQ(state.MAPY, 7) << "out at (3, 5), then two more squares to the wall";
}

struct UpCase {
    const char* name;
    int wallY;
    const char* endsIn;
};

class UpThroughDoor : public ::testing::TestWithParam<UpCase> {};

TEST_P(UpThroughDoor, LooksForADoorOnlyWhereTheWalkEnds) {
    const UpCase& c = GetParam();
    World world(holding("Up"));
    game::GameState& state = world.state;
    world.writeMap("house_n", World::mapText(16, 10, 0));
    // The door is at (3, 4). A wall at row 2 lets the walk pass over it and end on row 3, still in
    // town; a wall at row 3 ends it on the door.
    world.writeMap("tavro", World::mapText(16, 10, 0, {{3, c.wallY, 3}}));
    state.LOC = "tavro";
    game::DOMAP(state);
    world.placePlayer(3, 7);
    game::MOVEUP(state);
    EXPECT_EQ(state.LOC, c.endsIn);
}

INSTANTIATE_TEST_SUITE_P(Walls, UpThroughDoor,
                         ::testing::Values(UpCase{"past_the_door", 2, "tavro"},
                                           UpCase{"stopping_on_it", 3, "house_n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Coldec, ABlockedStepOnADoorStillGoesThrough) {
    World world;
    game::GameState& state = world.state;
    world.writeMap("house_n3", World::mapText(16, 10, 0));
    // The wall is directly below the door square (15, 19), so the player cannot move at all. The
    // change of location has to come from the check made after a blocked step.
    world.setMap(30, 30, 0, {{15, 20, 3}});
    state.LOC = "tavro";
    world.placePlayer(15, 19, 7, 14);
    game::MOVEDOWN(state);
    EXPECT_EQ(state.LOC, "house_n3");
    EXPECT_EQ(state.MAPX, 7);
    EXPECT_EQ(state.MAPY, 8);
    EXPECT_EQ(state.NPC, 4);
}

struct ColdecFace {
    const char* face;
    int sprite;  // index into standingColour, -1 for none
};

class ColdecFaces : public ::testing::TestWithParam<ColdecFace> {};

TEST_P(ColdecFaces, FadesIntoTheNewLocation) {
    const ColdecFace& c = GetParam();
    World world;
    game::GameState& state = world.state;
    // The house is filled with tile 4 and the town with tile 0, so the screen shows which of the
    // two was drawn.
    world.writeMap("house_n", World::mapText(16, 10, 4));
    world.setMap(30, 30, 0);
    state.LOC = "tavro";
    state.FACE = c.face;
    world.placePlayer(3, 4);
    platform::Dac& dac = world.pc.dac();
    dac.setWriteIndex(0);
    // 256 colours of three levels each, all kept in the range 0 to 63. The write index moves on by
    // itself, so it is set to 0 once. Uneven levels make a palette that is not restored exactly
    // stand out.
    for (int i = 0; i < 768; ++i) dac.writeData(static_cast<std::uint8_t>(i * 7 % 64));
    const auto levels = dac.levels();

    const std::int64_t elapsed = machineTimeOf(world.pc, [&] { game::COLDEC(state); });

    EXPECT_EQ(state.LOC, "house_n");
    EXPECT_EQ(state.SIZEX, 16);
    EXPECT_EQ(state.PUTX, 140);
    // The player arrives on window square (7, 8): 20 * 7 = 140, and 20 * 8 - 12 = 148.
    EXPECT_EQ(state.PUTY, 148);
    EXPECT_EQ(world.screenAt(0, 0), tileColour(4)) << "the house is on the screen";
    // Facing left or right no sprite is drawn on arrival, so the floor of the house shows in its
    // place.
    const std::uint8_t expected = c.sprite < 0 ? tileColour(4) : standingColour[c.sprite];
    EXPECT_EQ(world.screenAt(140, 148), expected);
    EXPECT_EQ(world.screenAt(159, 179), expected);
    EXPECT_EQ(dac.levels(), levels) << "faded back in";
    // Level 16 is the green of colour 5, as 3 * 5 + 1 = 16. PALMEM must hold the levels from
    // before the fade.
    EXPECT_EQ(state.PALMEM[5].GREEN, levels[16]);
    // A lower bound only: 64 steps each way at a fifth of DELAY(25), which is 5 ms, make at least
    // 640 ms.
    EXPECT_GE(elapsed, 128 * delay25Ns() / 5) << "64 fade steps out and in";
}

INSTANTIATE_TEST_SUITE_P(Faces, ColdecFaces,
                         ::testing::Values(ColdecFace{"d", Down}, ColdecFace{"u", Up},
                                           ColdecFace{"l", -1}, ColdecFace{"r", -1}),
                         [](const auto& info) { return std::string(info.param.face); });

TEST(Coldec, AnywhereElseDoesNothing) {
    World world;  // no map files: nothing may be loaded
    game::GameState& state = world.state;
    world.setMap(30, 30, 0);
    state.LOC = "tavro";
    // One square below the door at (3, 4).
    world.placePlayer(3, 5);
    // A witness pixel: drawing a map would paint over it.
    world.pc.video().vram()[0] = 9;
    const std::int64_t elapsed = machineTimeOf(world.pc, [&] { game::COLDEC(state); });
    EXPECT_EQ(state.LOC, "tavro");
    EXPECT_EQ(world.screenAt(0, 0), 9);
    // Away from a door COLDEC must cost nothing, not even a key poll or a short delay, since the
    // time of a plain step is checked exactly.
    EXPECT_EQ(elapsed, 0);
}

}  // namespace
