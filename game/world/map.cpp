#include "game/world/map.h"

#include <array>

#include "game/core/state.h"
#include "platform/dos/errors.h"

namespace game {

void DOMAP(GameState& state) {
    platform::Dos& dos = state.pc.dos();
    dos.chdir(state.DIRECTORY + "data");
    dos.closeAll();
    platform::ItemReader& items =
        dos.open(1, state.LOC + ".map", platform::FileMode::Input).items();
    state.SIZEX = static_cast<float>(items.readNumber());
    state.SIZEY = static_cast<float>(items.readNumber());
    // A size MAP cannot hold (or no number at all) is refused before any square is written.
    const auto fits = [](float size) { return size < mapSquares + 1; };
    if (!fits(state.SIZEX) || !fits(state.SIZEY))
        platform::raise(platform::err::SubscriptOutOfRange);
    // Whole squares 0, 1, ... up to SIZE - 1, as a counting loop over the float sizes runs.
    for (int y = 0; y <= state.SIZEY - 1; ++y) {
        for (int x = 0; x <= state.SIZEX - 1; ++x)
            state.MAP(x, y) = static_cast<float>(items.readNumber());
    }
    dos.close(1);
}

namespace {

void placeView(GameState& state, float visibleX, float visibleY, int x, int y) {
    state.VISIBLEX = visibleX;
    state.VISIBLEY = visibleY;
    state.X = static_cast<std::int16_t>(x);
    state.Y = static_cast<std::int16_t>(y);
}

struct HouseDoor {
    std::int16_t mapX, mapY;  // the town square of the door
    const char* house;
    float npc;
};

// The town's doors, tested in this order.
constexpr std::array<HouseDoor, 5> houseDoors{{
    {3, 4, "house_n", 1},
    {10, 10, "house_n1", 2},
    {16, 4, "house_n2", 3},
    {15, 19, "house_n3", 4},
    {24, 10, "house_n4", 5},
}};

struct TownExit {
    const char* house;
    float visibleX, visibleY;
    std::int16_t x, y;
    std::int16_t mapX, mapY;
};

// Where each house's row 9 leads in the town.
constexpr std::array<TownExit, 5> townExits{{
    {"house_n", 0, 0, 3, 5, 3, 5},
    {"house_n1", 2, 6, 8, 5, 10, 11},
    {"house_n2", 8, 0, 8, 5, 16, 5},
    {"house_n3", 7, 14, 8, 5, 15, 19},
    {"house_n4", 16, 6, 8, 5, 24, 11},
}};

constexpr std::int16_t houseExitRow = 9;

}  // namespace

std::string GETNEWLOC(GameState& state, const std::string& LOC, std::int16_t& MAPX,
                      std::int16_t& MAPY) {
    std::string to;
    if (LOC == "tavro") {
        // Each test sees the square the ones before may have changed; entering a house puts
        // the player on (7, 8), which is no door of the town.
        for (const HouseDoor& door : houseDoors) {
            if (MAPX != door.mapX || MAPY != door.mapY) continue;
            to = door.house;
            placeView(state, 0, 0, 7, 8);
            MAPX = 7;
            MAPY = 8;
            state.PRESENT = "y";
            state.NX = 7;
            state.NY = 6;
            state.NPC = door.npc;
        }
        return to;
    }
    for (const TownExit& exit : townExits) {
        if (LOC != exit.house || MAPY != houseExitRow) continue;
        placeView(state, exit.visibleX, exit.visibleY, exit.x, exit.y);
        MAPX = exit.mapX;
        MAPY = exit.mapY;
        state.PRESENT = "n";
        state.NX = 0;
        state.NY = 0;
        return "tavro";
    }
    return "";
}

}  // namespace game
