// The location maps: the compiler of their sources, the compiled files read back with the
// game's own DOMAP, and a walk over every square the player can reach, made with the game's
// own movement routines and doors, that fails wherever the game's rules would show squares
// outside the map, strand the player, or hide a door, the bed, the fireplace or a character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <queue>
#include <set>
#include <sstream>
#include <tuple>

#include "../support/test_pc.h"
#include "assets/compiler/maps.h"
#include "game/core/state.h"
#include "game/world/map.h"
#include "game/world/movement.h"
#include "game/world/tiles.h"
#include "platform/dos/errors.h"
#include "tests/assets/assets_test.h"

namespace {

namespace fs = std::filesystem;
using assets_test::readText;
using assets_test::ScratchFolder;

const fs::path mapSources = fs::path(TAVRO_SOURCE_DIR) / "assets" / "src" / "maps";

const char* const locations[] = {"tavro",    "house_n",  "house_n1",
                                 "house_n2", "house_n3", "house_n4"};

assets::LocationMap sourceMap(const std::string& location) {
    const assets::MapLegend legend =
        assets::parseMapLegend(assets::readSource(mapSources / "legend.txt", "legend.txt"));
    const fs::path path = mapSources / (location + ".txt");
    return assets::parseLocationMap(assets::readSource(path, path.string()), location, legend);
}

// ---------------------------------------------------------------------------------------------
// The compiler

TEST(MapSource, WritesTheSizeThenTheRowsAsCommaSeparatedTileNumbers) {
    const assets::MapLegend legend = assets::parseMapLegend(assets::sourceFromString(
        "# comment\n.  0  grass\n&  41 forest\n! -1 nothing\n", "legend.txt"));
    const assets::LocationMap map = assets::parseLocationMap(
        assets::sourceFromString("# a comment row\n&&&\n\n.!.   \n", "m.txt"), "m", legend);
    EXPECT_EQ(map.width, 3);
    EXPECT_EQ(map.height, 2);
    EXPECT_EQ(assets::mapFile(map), "3,2\r\n41,41,41\r\n0,-1,0\r\n");
    EXPECT_EQ(legend.at('&').name, "forest");
}

struct BadMap {
    const char* what;
    std::string legend;
    std::string map;
    std::string file;    // the source the message names
    std::string atLine;  // the start of the line it names ("" for the whole file)
    std::string reason;
};

void PrintTo(const BadMap& bad, std::ostream* out) {
    *out << bad.what;
}

std::string rows(int width, int height, char c = '.') {
    std::string text;
    for (int y = 0; y < height; ++y) text += std::string(static_cast<std::size_t>(width), c) + "\n";
    return text;
}

const std::string goodLegend = ".  0  grass\n&  41 forest\n";

const std::vector<BadMap>& badMaps() {
    static const std::vector<BadMap> cases{
        {"character not in the legend", goodLegend, "...\n.x.\n", "m.txt", ".x.",
         "'x' (column 2) is not in the legend"},
        {"ragged rows", goodLegend, "...\n..\n", "m.txt", "..\n",
         "row is 2 squares wide; the map's first row is 3"},
        {"map 62 wide", goodLegend, rows(62, 2), "m.txt", "..",
         "a map of 62 x 1 squares; a map is 1 x 1 .. 61 x 61"},
        {"map 62 high", goodLegend, rows(3, 61) + "&&&\n", "m.txt", "&&&",
         "a map of 3 x 62 squares; a map is 1 x 1 .. 61 x 61"},
        {"no rows", goodLegend, "# only a comment\n\n", "m.txt", "", "holds no rows"},
        {"tile 73", goodLegend + "x  73 too far\n", "...\n", "legend.txt", "x  73",
         "tile number 73 is outside -1..72"},
        {"tile -2", goodLegend + "x  -2\n", "...\n", "legend.txt", "x  -2",
         "tile number -2 is outside -1..72"},
        {"tile that is no number", goodLegend + "x  4a\n", "...\n", "legend.txt", "x  4a",
         "expected a tile number after 'x', not \"4a\""},
        {"character twice", goodLegend + "&  3\n", "...\n", "legend.txt", "&  3",
         "'&' already stands for tile 41 (line 2)"},
    };
    return cases;
}

int lineOf(const std::string& text, const std::string& start) {
    if (start.empty()) return 0;
    int line = 1;
    for (std::size_t pos = 0; pos < text.size(); ++line) {
        if (text.compare(pos, start.size(), start) == 0) return line;
        pos = text.find('\n', pos);
        if (pos == std::string::npos) break;
        ++pos;
    }
    return -1;
}

class MapRefusal : public testing::TestWithParam<BadMap> {};

TEST_P(MapRefusal, NamesFileLineAndReasonAndWritesNothingOfTheMap) {
    const BadMap& bad = GetParam();
    ScratchFolder scratch;
    scratch.write("src/maps/legend.txt", bad.legend);
    scratch.write("src/maps/m.txt", bad.map);
    scratch.write("src/maps/good.txt", "&&\n..\n");
    std::ostringstream errors;
    assets::Build build(
        {scratch.path() / "src", scratch.path() / "game", scratch.path() / "sheets"}, errors);
    build.makeFolders();
    assets::compileMaps(build);

    const std::string& text = bad.file == "legend.txt" ? bad.legend : bad.map;
    const int line = lineOf(text, bad.atLine);
    ASSERT_GE(line, 0);
    const std::string where = build.displayName(scratch.path() / "src" / "maps" / bad.file) +
                              (line ? ":" + std::to_string(line) : "");
    EXPECT_NE(errors.str().find(where + ": " + bad.reason + "\n"), std::string::npos)
        << errors.str();
    EXPECT_FALSE(fs::exists(scratch.path() / "game" / "data" / "m.map"));
    // A bad legend leaves every map unmade; a bad map only itself.
    EXPECT_EQ(fs::exists(scratch.path() / "game" / "data" / "good.map"), bad.file != "legend.txt");
}

INSTANTIATE_TEST_SUITE_P(BadMaps, MapRefusal, testing::ValuesIn(badMaps()),
                         [](const testing::TestParamInfo<BadMap>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// The game's maps, read back by the game

// The tiles and maps compiled from assets/src into a scratch game folder, once per test program.
struct CompiledMaps {
    ScratchFolder folder;
    std::ostringstream errors;
    assets::Build build{{fs::path(TAVRO_SOURCE_DIR) / "assets" / "src", folder.path() / "game",
                         folder.path() / "sheets"},
                        errors};
    CompiledMaps() {
        build.makeFolders();
        assets::compilePalettes(build);
        assets::compileTiles(build);
        assets::compileMaps(build);
    }
    fs::path game() const { return folder.path() / "game"; }
};

const CompiledMaps& compiledMaps() {
    static const CompiledMaps maps;
    return maps;
}

// A headless PC and a game state whose data folder is the compiled maps'.
struct Machine {
    Machine() : pc(testing_pc::headlessOptions()), state(pc) {
        state.DIRECTORY = compiledMaps().game().string() + "/";
        pc.video().setMode(0x13);
    }
    void load(const std::string& location) {
        for (int y = -1; y <= 60; ++y)
            for (int x = -1; x <= 60; ++x) state.MAP(x, y) = 0;
        state.LOC = location;
        game::DOMAP(state);
    }
    platform::Pc pc;
    game::GameState state;
};

TEST(GameMaps, DomapReadsEverySquareOfEveryLocationAsTheSourceDrawsIt) {
    ASSERT_EQ(compiledMaps().build.errorCount(), 0) << compiledMaps().errors.str();
    Machine machine;
    for (const char* location : locations) {
        const assets::LocationMap source = sourceMap(location);
        machine.load(location);
        const game::GameState& s = machine.state;
        ASSERT_EQ(s.SIZEX, source.width) << location;
        ASSERT_EQ(s.SIZEY, source.height) << location;
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x)
                ASSERT_EQ(s.MAP(x, y), source.at(x, y)) << location << " (" << x << "," << y << ")";
        EXPECT_EQ(readText(compiledMaps().game() / "data" / (std::string(location) + ".map")),
                  assets::mapFile(source))
            << location;
    }
}

TEST(GameMaps, HousesAreOneScreenAndTheTownIsLargeEnoughForItsExits) {
    for (const char* location : locations) {
        const assets::LocationMap map = sourceMap(location);
        if (std::string(location) == "tavro") {
            // The view of the exit from house_n4, (16, 6), and from house_n3, (7, 14), lies
            // inside the town only if it is this large.
            EXPECT_GE(map.width, 32);
            EXPECT_GE(map.height, 24);
        } else {
            EXPECT_EQ(map.width, 16) << location;
            EXPECT_EQ(map.height, 10) << location;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The tiles

std::string tileName(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

const assets::Image& compiledTile(const std::string& stem) {
    static const assets::Image none;
    const assets::Image* image = compiledMaps().build.image("map/" + stem + ".map");
    return image ? *image : none;
}

TEST(Tiles, EveryTileCoversItsWholeSquare) {
    ASSERT_EQ(compiledMaps().build.errorCount(), 0) << compiledMaps().errors.str();
    std::vector<std::string> stems;
    for (int n = 0; n <= 72; ++n) stems.push_back(tileName(n));
    for (const char* extra : {"52b", "52c", "54b", "54c", "56b", "56c", "58b", "58C", "59b", "59C",
                              "60b", "60C", "61b", "61C"})
        stems.push_back(extra);
    for (const std::string& stem : stems) {
        const assets::Image& tile = compiledTile(stem);
        ASSERT_EQ(tile.width, 20) << stem;
        ASSERT_EQ(tile.height, 20) << stem;
        // The renderer clears to colour 16 and skips index 0, so a 0 would be a hole.
        EXPECT_EQ(std::count(tile.pixels.begin(), tile.pixels.end(), 0), 0) << stem << " has holes";
        EXPECT_TRUE(fs::exists(compiledMaps().game() / "map" / (stem + ".map"))) << stem;
    }
}

TEST(Tiles, AnimatedTilesChangeInEachOfTheirThreeFrames) {
    for (const auto& [tile, second, third] : {std::tuple{"52", "52b", "52c"},
                                              {"54", "54b", "54c"},
                                              {"56", "56b", "56c"},
                                              {"58", "58b", "58C"},
                                              {"59", "59b", "59C"},
                                              {"60", "60b", "60C"},
                                              {"61", "61b", "61C"}}) {
        const auto& a = compiledTile(tile).pixels;
        const auto& b = compiledTile(second).pixels;
        const auto& c = compiledTile(third).pixels;
        EXPECT_NE(a, b) << tile;
        EXPECT_NE(b, c) << tile;
        EXPECT_NE(a, c) << tile;
    }
    // The fire itself flickers: the fireplace's frames differ in fire colours (163..174).
    auto fire = [](const assets::Image& image) {
        std::vector<int> at;
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            if (image.pixels[i] >= 163 && image.pixels[i] <= 174) at.push_back(static_cast<int>(i));
        return at;
    };
    for (const char* half : {"54", "56"}) {
        EXPECT_FALSE(fire(compiledTile(half)).empty()) << half;
        EXPECT_NE(fire(compiledTile(half)), fire(compiledTile(std::string(half) + "b"))) << half;
    }
}

// The overlay is put at (PUTX + 2, PUTY + 23): it must stay on the player's square, and show
// the square's grass where it is not see-through.
TEST(Tiles, FoliageOverlayStaysOnThePlayersSquareAndSways) {
    const assets::Image& first = compiledTile("rustle");
    const assets::Image& second = compiledTile("rustle2");
    ASSERT_GT(first.width, 0);
    EXPECT_EQ(first.width, second.width);
    EXPECT_EQ(first.height, second.height);
    EXPECT_LE(2 + first.width, 20);
    EXPECT_LE(-12 + 23 + first.height, 20);
    EXPECT_NE(first.pixels, second.pixels);
    for (const assets::Image* frame : {&first, &second})
        for (std::uint8_t p : frame->pixels) EXPECT_TRUE(p == 0 || (p >= 86 && p <= 97)) << int(p);
    EXPECT_GT(std::count(first.pixels.begin(), first.pixels.end(), 0), 0);
}

// ---------------------------------------------------------------------------------------------
// The walk

// Everything a step can change that decides where the player may go next and what is shown.
struct Pose {
    std::string loc;
    std::int16_t mapX = 0, mapY = 0, x = 0, y = 0;
    float viewX = 0, viewY = 0;
    std::string present;
    std::int16_t nx = 0, ny = 0;
    float npc = 0;
    auto key() const { return std::tie(loc, mapX, mapY, x, y, viewX, viewY, present, nx, ny, npc); }
    bool operator<(const Pose& other) const { return key() < other.key(); }
};

std::string describe(const Pose& p) {
    std::ostringstream out;
    out << p.loc << " square (" << p.mapX << "," << p.mapY << ") view (" << p.viewX << ","
        << p.viewY << ") window (" << p.x << "," << p.y << ")";
    return out.str();
}

struct Square {
    std::string loc;
    int x, y;
    bool operator<(const Square& o) const {
        return std::tie(loc, x, y) < std::tie(o.loc, o.x, o.y);
    }
};

// What a walk found.
struct Walk {
    std::set<Pose> poses;
    std::set<std::pair<std::string, std::string>> doorsTaken;  // (from, to)
    std::set<Square> slept;                                    // bed squares that started SNOOZE
    std::vector<std::string> problems;
};

constexpr const char* directions[] = {"down", "up", "left", "right"};
void (*const moves[])(game::GameState&) = {game::MOVEDOWN, game::MOVEUP, game::MOVELEFT,
                                           game::MOVERIGHT};

class Walker {
public:
    Walker() {
        machine_.state.upcalls.SNOOZE = [this](game::GameState& state) {
            slept_ = true;
            state.FACE = "d";
        };
    }

    // Every pose reachable from `start`. With `within` given, the walk goes through the doors
    // of that location but no further.
    Walk walkFrom(const Pose& start, const std::string& within = "") {
        Walk walk;
        std::queue<Pose> queue;
        restore(start);
        check(start, walk, "as the walk starts");
        walk.poses.insert(start);
        queue.push(start);
        while (!queue.empty() && walk.problems.size() < 20) {
            const Pose from = queue.front();
            queue.pop();
            for (int d = 0; d < 4; ++d) {
                restore(from);
                try {
                    moves[d](machine_.state);
                } catch (const platform::BasicError& e) {
                    walk.problems.push_back("a step " + std::string(directions[d]) + " from " +
                                            describe(from) + " raises error " +
                                            std::to_string(e.code()));
                    loaded_.clear();
                    continue;
                }
                const Pose to = current();
                if (to.loc != from.loc) {
                    walk.doorsTaken.insert({from.loc, to.loc});
                    loaded_.clear();  // the map was loaded over the last one's squares
                }
                if (slept_) walk.slept.insert({to.loc, to.mapX, to.mapY});
                if (walk.poses.insert(to).second) {
                    check(to, walk,
                          "after a step " + std::string(directions[d]) + " from " + describe(from));
                    if (within.empty() || to.loc == within) queue.push(to);
                }
            }
        }
        return walk;
    }

private:
    void restore(const Pose& p) {
        game::GameState& s = machine_.state;
        if (loaded_ != p.loc) {
            machine_.load(p.loc);  // squares beyond the map read as grass, so a gap shows
            loaded_ = p.loc;
        }
        s.LOC = p.loc;
        s.MAPX = p.mapX;
        s.MAPY = p.mapY;
        s.X = p.x;
        s.Y = p.y;
        s.VISIBLEX = p.viewX;
        s.VISIBLEY = p.viewY;
        s.PRESENT = p.present;
        s.NX = p.nx;
        s.NY = p.ny;
        s.NPC = p.npc;
        s.FACE = "d";
        slept_ = false;
    }

    // NPC means nothing while no character is shown (entering a house sets it), so the walk
    // does not tell the town apart by the last house's number.
    Pose current() const {
        const game::GameState& s = machine_.state;
        return {s.LOC,
                s.MAPX,
                s.MAPY,
                s.X,
                s.Y,
                s.VISIBLEX,
                s.VISIBLEY,
                s.PRESENT,
                s.NX,
                s.NY,
                s.PRESENT == "y" ? s.NPC : 0};
    }

    // The rules every resting pose must keep. A step's frames show only squares of the views
    // before and after it (scrolling slides one into the other), so checking every pose at rest
    // covers every frame drawn on the way.
    void check(const Pose& p, Walk& walk, const std::string& when) {
        const game::GameState& s = machine_.state;
        auto problem = [&](const std::string& what) {
            walk.problems.push_back(describe(p) + " " + when + ": " + what);
        };
        if (p.mapX < 0 || p.mapY < 0 || p.mapX >= s.SIZEX || p.mapY >= s.SIZEY)
            return problem("the player stands outside the map");
        if (game::isSolid(s.MAP(p.mapX, p.mapY))) problem("the player stands on a solid square");
        if (p.viewX < 0 || p.viewY < 0 || p.viewX > s.SIZEX - 16 || p.viewY > s.SIZEY - 10)
            problem("the view shows squares outside the map");
        if (p.x != p.mapX - p.viewX || p.y != p.mapY - p.viewY || p.x < 0 || p.x > 15 || p.y < 0 ||
            p.y > 9)
            problem("the player is not on his square of the window");
        // Facing right, the layer redraws the square above the player over his head.
        if (game::isForeground(s.MAP(p.mapX, p.mapY - 1)))
            problem("the foreground square above hides the player's head when he faces right");
    }

    Machine machine_;
    std::string loaded_;
    bool slept_ = false;
};

// Play begins in house_n: the player on (5, 6), the god on (7, 5).
Pose gameStart() {
    return {"house_n", 5, 6, 5, 6, 0, 0, "y", 7, 5, 1};
}

// The jock's scene throws the player onto (16, 5) of the town, the view at (8, 0), leaving his
// square (7, 6) as the character's square.
Pose thrownOut() {
    return {"tavro", 16, 5, 8, 5, 8, 0, "", 7, 6, 3};
}

std::string listed(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& p : problems) text += "  " + p + "\n";
    return text;
}

void expectEveryDoorUsed(const Walk& walk, bool outToo) {
    for (int k = 0; k < 5; ++k) {
        const std::string house = locations[1 + k];
        EXPECT_TRUE(walk.doorsTaken.count({"tavro", house})) << "no way into " << house;
        if (outToo) {
            EXPECT_TRUE(walk.doorsTaken.count({house, "tavro"})) << "no way out of " << house;
        }
    }
}

// The squares the player faces (x, y) from.
std::vector<std::pair<int, int>> neighbours(int x, int y) {
    return {{x, y + 1}, {x, y - 1}, {x - 1, y}, {x + 1, y}};
}

// Whether the player can stand next to (x, y) of `loc`; with `character`, only while that
// character stands where it says.
bool faceable(const Walk& walk, const std::string& loc, int x, int y, const Pose* character) {
    for (const Pose& p : walk.poses) {
        if (p.loc != loc) continue;
        if (character && (p.nx != character->nx || p.ny != character->ny || p.present != "y"))
            continue;
        for (auto [nx, ny] : neighbours(x, y))
            if (p.mapX == nx && p.mapY == ny) return true;
    }
    return false;
}

// A bed or a fireplace that is shown is meant to be used: each must be in reach, and the
// first house has both.
void expectBedsAndFireplacesInReach(const Walk& walk) {
    for (const char* location : locations) {
        const assets::LocationMap map = sourceMap(location);
        int beds = 0, fireplaces = 0;
        for (int y = 0; y < map.height; ++y)
            for (int x = 0; x < map.width; ++x) {
                const float tile = static_cast<float>(map.at(x, y));
                if (game::isBed(tile)) {
                    ++beds;
                    EXPECT_TRUE(walk.slept.count({location, x, y}))
                        << location << ": nobody sleeps in the bed on (" << x << "," << y << ")";
                }
                if (game::isFireplace(tile)) {
                    ++fireplaces;
                    EXPECT_TRUE(faceable(walk, location, x, y, nullptr))
                        << location << ": nobody faces the fireplace on (" << x << "," << y << ")";
                    const int other = tile == 54 ? map.at(x + 1, y) : map.at(x - 1, y);
                    EXPECT_EQ(other, tile == 54 ? 56 : 54)
                        << location << ": half a fireplace on (" << x << "," << y << ")";
                }
            }
        if (std::string(location) == "house_n") {
            EXPECT_GE(beds, 1) << "house_n has no bed";
            EXPECT_GE(fireplaces, 2) << "house_n has no fireplace";
        }
    }
}

// The god as play begins, then each house's character as the house is entered: each on
// ground of its own, with a square beside it to be faced from.
void expectCharactersFaceable(const Walk& walk) {
    std::vector<Pose> characters{gameStart()};
    for (int k = 0; k < 5; ++k)
        characters.push_back({locations[1 + k], 7, 8, 7, 8, 0, 0, "y", 7, 6, float(k + 1)});
    for (const Pose& c : characters) {
        bool seen = false;
        for (const Pose& p : walk.poses)
            seen = seen || (p.loc == c.loc && p.nx == c.nx && p.ny == c.ny && p.present == "y");
        EXPECT_TRUE(seen) << c.loc << " with its character on (" << c.nx << "," << c.ny << ")";
        EXPECT_TRUE(faceable(walk, c.loc, c.nx, c.ny, &c))
            << "nobody can face the character of " << c.loc << " on (" << c.nx << "," << c.ny
            << ")";
        const float ground = static_cast<float>(sourceMap(c.loc).at(c.nx, c.ny));
        EXPECT_FALSE(game::isSolid(ground) || game::isBed(ground))
            << c.loc << ": the character stands on a solid square";
    }
}

// The walk takes the view to the town's right and bottom edges, so it has seen all of it.
void expectViewReachesTheTownsEdges(const Walk& walk) {
    float widest = 0, deepest = 0;
    for (const Pose& p : walk.poses)
        if (p.loc == "tavro") {
            widest = std::max(widest, p.viewX);
            deepest = std::max(deepest, p.viewY);
        }
    const assets::LocationMap town = sourceMap("tavro");
    EXPECT_EQ(widest, town.width - 16);
    EXPECT_EQ(deepest, town.height - 10);
}

TEST(MapWalk, FromTheStartOfPlayEverySquareDoorBedFireplaceAndCharacterWorks) {
    ASSERT_EQ(compiledMaps().build.errorCount(), 0) << compiledMaps().errors.str();
    const Walk walk = Walker().walkFrom(gameStart());
    EXPECT_TRUE(walk.problems.empty()) << listed(walk.problems);
    EXPECT_GT(walk.poses.size(), 300u);
    expectEveryDoorUsed(walk, true);
    expectBedsAndFireplacesInReach(walk);
    expectCharactersFaceable(walk);
    expectViewReachesTheTownsEdges(walk);
}

// The jock's square (7, 6) stays the character's square in the town, so it blocks there.
TEST(MapWalk, FromTheThrowOutSquareTheWholeTownIsOpen) {
    ASSERT_EQ(compiledMaps().build.errorCount(), 0) << compiledMaps().errors.str();
    const Walk walk = Walker().walkFrom(thrownOut(), "tavro");
    EXPECT_TRUE(walk.problems.empty()) << listed(walk.problems);
    expectEveryDoorUsed(walk, false);
}

}  // namespace
