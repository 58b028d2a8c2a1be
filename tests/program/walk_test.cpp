// The real movement routines over the real locations: from the first room and from the
// throw-out's landing square, every reachable place is tried in every direction, doors
// included, and after every step the player must still stand inside the location, on the
// window, with the view inside the map.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/test_pc.h"
#include "game/core/state.h"
#include "game/core/timing.h"
#include "game/world/map.h"
#include "game/world/movement.h"
#include "game/world/render.h"

namespace {

const std::string gameFolder = std::string(TAVRO_GAME_DIR) + "/";
const std::array<std::string, 6> locations{"tavro",    "house_n",  "house_n1",
                                           "house_n2", "house_n3", "house_n4"};

bool mapsPresent() {
    for (const std::string& loc : locations)
        if (!std::filesystem::exists(gameFolder + "data/" + loc + ".map")) return false;
    return true;
}

// Everything a step reads or writes besides the map and the sprites.
struct Where {
    std::string loc;
    std::int16_t mapX = 0, mapY = 0, x = 0, y = 0;
    float visibleX = 0, visibleY = 0;
    std::int16_t nx = 0, ny = 0;
    float npc = 0;
    std::string present;
    auto operator<=>(const Where&) const = default;
};

std::string describe(const Where& w) {
    auto n = [](double v) { return std::to_string(static_cast<long>(v)); };
    return w.loc + " square (" + n(w.mapX) + "," + n(w.mapY) + ") window (" + n(w.x) + "," +
           n(w.y) + ") view (" + n(w.visibleX) + "," + n(w.visibleY) + ") character (" + n(w.nx) +
           "," + n(w.ny) + ")";
}

struct Direction {
    const char* name;
    void (*move)(game::GameState&);
};
constexpr std::array<Direction, 4> directions{{{"down", game::MOVEDOWN},
                                               {"up", game::MOVEUP},
                                               {"left", game::MOVELEFT},
                                               {"right", game::MOVERIGHT}}};

struct Quit {};

// A game state on a headless PC with the built game folder, its sprites and tiles left empty
// (drawing an empty block draws nothing; the tile numbers are still checked).
class RealWorld {
public:
    RealWorld() : pc_(testing_pc::headlessOptions()), state_(pc_) {
        state_.DIRECTORY = gameFolder;
        pc_.video().setMode(0x13);
        state_.upcalls.QUIT = [](game::GameState&) { throw Quit{}; };
        state_.upcalls.SNOOZE = [this](game::GameState&) { ++snoozes; };
        game::DELAY(state_.kernel, 25);  // the first call calibrates
        for (const std::string& loc : locations) {
            for (int y = -1; y <= 60; ++y)
                for (int x = -1; x <= 60; ++x) state_.MAP(x, y) = 0;
            state_.LOC = loc;
            game::DOMAP(state_);
            maps_[loc] = {state_.MAP, state_.SIZEX, state_.SIZEY};
        }
    }

    // Puts the game where `w` says, with the location's map as DOMAP leaves it in a MAP of
    // zeros. (In the game the squares outside a location hold what the last one left there;
    // they matter only once the player can get outside it, which the walk reports anyway.)
    void restore(const Where& w) {
        const Loaded& m = maps_.at(w.loc);
        state_.LOC = w.loc;
        state_.MAP = m.map;
        state_.SIZEX = m.sizeX;
        state_.SIZEY = m.sizeY;
        state_.MAPX = w.mapX;
        state_.MAPY = w.mapY;
        state_.X = w.x;
        state_.Y = w.y;
        state_.VISIBLEX = w.visibleX;
        state_.VISIBLEY = w.visibleY;
        state_.NX = w.nx;
        state_.NY = w.ny;
        state_.NPC = w.npc;
        state_.PRESENT = w.present;
        state_.PUTX = static_cast<std::int16_t>(20 * w.x);
        state_.PUTY = static_cast<std::int16_t>(20 * w.y - 12);
        state_.ANIMATION = 0;
        state_.FACE = "d";
    }

    // Which character it is matters only while one is shown; the town is walked once, not
    // once for each house left last.
    Where now() const {
        const float npc = state_.PRESENT == "y" ? state_.NPC : 0;
        return {state_.LOC,      state_.MAPX, state_.MAPY, state_.X, state_.Y,      state_.VISIBLEX,
                state_.VISIBLEY, state_.NX,   state_.NY,   npc,      state_.PRESENT};
    }

    // What is wrong with the place the game is in now, "" when nothing is.
    std::string fault() const {
        const game::GameState& s = state_;
        if (s.MAPX < 0 || s.MAPX >= s.SIZEX || s.MAPY < 0 || s.MAPY >= s.SIZEY)
            return "the player stands outside the location";
        if (s.MAPX != s.VISIBLEX + s.X || s.MAPY != s.VISIBLEY + s.Y)
            return "the map square is not the view's corner plus the window square";
        if (s.X < 0 || s.X >= game::windowColumns || s.Y < 0 || s.Y >= game::windowRows)
            return "the player stands off the window";
        if (s.SIZEX >= game::windowColumns &&
            (s.VISIBLEX < 0 || s.VISIBLEX > s.SIZEX - game::windowColumns))
            return "the view leaves the map sideways";
        if (s.SIZEY >= game::windowRows &&
            (s.VISIBLEY < 0 || s.VISIBLEY > s.SIZEY - game::windowRows))
            return "the view leaves the map up or down";
        return "";
    }

    game::GameState& state() { return state_; }
    int snoozes = 0;

private:
    struct Loaded {
        platform::Array2<float> map;
        float sizeX = 0, sizeY = 0;
    };
    platform::Pc pc_;
    game::GameState state_;
    std::map<std::string, Loaded> maps_;
};

struct Walk {
    std::set<Where> reached;
    std::set<std::string> faults;
    int steps = 0;
};

// Adds every place reachable from `start` to the walk, each tried in all four directions.
void walkEverywhere(RealWorld& world, const Where& start, Walk& walk) {
    std::deque<Where> queue;
    if (walk.reached.insert(start).second) queue.push_back(start);
    while (!queue.empty()) {
        const Where from = queue.front();
        queue.pop_front();
        for (const Direction& d : directions) {
            world.restore(from);
            ++walk.steps;
            std::string fault;
            try {
                d.move(world.state());
                fault = world.fault();
            } catch (const platform::BasicError& error) {
                fault = "error " + std::to_string(error.code());
            } catch (const Quit&) {
                fault = "the game quit";
            }
            const Where to = world.now();
            if (!fault.empty()) {
                if (walk.faults.size() < 20)
                    walk.faults.insert(describe(from) + ", " + d.name + ": " + fault + " at " +
                                       describe(to));
                continue;
            }
            if (walk.reached.insert(to).second) queue.push_back(to);
        }
    }
}

class RealWalk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mapsPresent()) GTEST_SKIP() << "the maps of " << gameFolder << " are not built";
    }
};

// One walk serves every check: it is the costly part (every step draws its ten frames).
TEST_F(RealWalk, EveryLocationIsReachableAndNoStepLeavesTheMapOrTheViewOrFails) {
    RealWorld world;
    // The first room, and the town square the throw-out drops zoam on (the character's square
    // stays where it was in the house).
    const Where firstRoom{"house_n", 5, 6, 5, 6, 0, 0, 7, 5, 1, "y"};
    const Where thrownOut{"tavro", 16, 5, 8, 5, 8, 0, 7, 6, 0, ""};
    Walk walk;
    walkEverywhere(world, firstRoom, walk);
    std::set<std::string> fromTheFirstRoom;
    for (const Where& w : walk.reached) fromTheFirstRoom.insert(w.loc);
    walkEverywhere(world, thrownOut, walk);

    EXPECT_EQ(fromTheFirstRoom, std::set<std::string>(locations.begin(), locations.end()))
        << "locations the first room does not lead to";
    std::string faults;
    for (const std::string& f : walk.faults) faults += "\n  " + f;
    EXPECT_EQ(faults, "");
    EXPECT_GT(walk.steps, 1000) << "the walk hardly went anywhere";
    EXPECT_GT(world.snoozes, 0) << "no sideways step reaches a bed";
}

}  // namespace
