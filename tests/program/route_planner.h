// Routes through the game's world for whole-run tests: where the arrow keys take the player,
// worked out from the compiled map files with the movement rules (solid squares, the bed's
// up-and-down rule, the character's square, the left edge) and the doors of GETNEWLOC.
//
// The view does not enter into it: scrolling changes what the window shows, never which squares
// a step reaches.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../support/test_pc.h"
#include "game/core/state.h"
#include "game/world/map.h"
#include "game/world/tiles.h"

namespace route_planning {

enum class Arrow { Down, Up, Left, Right };
inline constexpr std::array<Arrow, 4> arrows{Arrow::Down, Arrow::Up, Arrow::Left, Arrow::Right};

// The key's name in an input script.
inline std::string_view keyName(Arrow a) {
    constexpr std::array<std::string_view, 4> names{"Down", "Up", "Left", "Right"};
    return names[static_cast<std::size_t>(a)];
}
inline int dx(Arrow a) {
    return a == Arrow::Left ? -1 : a == Arrow::Right ? 1 : 0;
}
inline int dy(Arrow a) {
    return a == Arrow::Up ? -1 : a == Arrow::Down ? 1 : 0;
}
inline bool vertical(Arrow a) {
    return dy(a) != 0;
}

// What a step depends on: the location, the player's square and the character's square (which
// blocks whether the character is shown or not).
struct Place {
    std::string loc;
    int mapX = 0, mapY = 0;
    int nx = 0, ny = 0;
    int npc = 0;
    auto operator<=>(const Place&) const = default;
};

inline std::string describe(const Place& p) {
    return p.loc + " (" + std::to_string(p.mapX) + "," + std::to_string(p.mapY) + ")";
}

enum class Outcome {
    Turned,     // blocked: the player only turns
    Walked,     // one square on, same location
    Doorway,    // the square (or the blocked attempt) led to another location
    Slept,      // the sleeping scene: a step onto the bed, or a blocked sideways try on it
    OffTheMap,  // the target lies outside the location's squares: the rules cannot say
};

struct Move {
    Arrow arrow;
    Outcome outcome;
    Place to;
};

inline const std::array<std::string, 6> locations{"tavro",    "house_n",  "house_n1",
                                                  "house_n2", "house_n3", "house_n4"};

class Planner {
public:
    // Loads every location with DOMAP from `gameFolder` (which ends with a slash).
    explicit Planner(const std::string& gameFolder)
        : pc_(testing_pc::headlessOptions()), state_(pc_) {
        state_.DIRECTORY = gameFolder;
        for (const std::string& loc : locations) {
            for (int y = -1; y <= 60; ++y)
                for (int x = -1; x <= 60; ++x) state_.MAP(x, y) = 0;
            state_.LOC = loc;
            game::DOMAP(state_);
            Grid grid{static_cast<int>(state_.SIZEX), static_cast<int>(state_.SIZEY), {}};
            for (int y = 0; y < grid.sizeY; ++y)
                for (int x = 0; x < grid.sizeX; ++x) grid.tiles.push_back(state_.MAP(x, y));
            grids_[loc] = std::move(grid);
        }
    }

    // The tile of a square, nothing outside the location's squares.
    std::optional<float> tile(const std::string& loc, int x, int y) const {
        const Grid& g = grids_.at(loc);
        if (x < 0 || y < 0 || x >= g.sizeX || y >= g.sizeY) return std::nullopt;
        return g.tiles[static_cast<std::size_t>(y * g.sizeX + x)];
    }

    // Where one arrow key takes the player, by the rules of the movement routines and COLDEC.
    Move press(const Place& from, Arrow a) {
        const int tx = from.mapX + dx(a), ty = from.mapY + dy(a);
        const std::optional<float> target = tile(from.loc, tx, ty);
        const std::optional<float> here = tile(from.loc, from.mapX, from.mapY);
        if (!target || !here) return {a, Outcome::OffTheMap, from};
        bool blocked = game::isSolid(*target) || (vertical(a) && game::isBed(*target));
        blocked = blocked || (tx == from.nx && ty == from.ny);
        blocked = blocked || (a == Arrow::Down && game::isBed(*here));
        blocked = blocked || (a == Arrow::Left && from.mapX == 0);
        Place to = from;
        if (!blocked) {
            to.mapX = tx;
            to.mapY = ty;
        }
        if (vertical(a)) {
            if (std::optional<Place> other = door(to)) return {a, Outcome::Doorway, *other};
        } else if (game::isBed(*tile(to.loc, to.mapX, to.mapY))) {
            return {a, Outcome::Slept, to};
        }
        return {a, blocked ? Outcome::Turned : Outcome::Walked, to};
    }

    // The shortest key sequence from `from` to a place that meets `goal`, walking and going
    // through doors only (never over the bed); nothing when no such place can be reached.
    std::optional<std::vector<Move>> route(const Place& from,
                                           const std::function<bool(const Place&)>& goal) {
        struct Step {
            Place origin;
            Move move;
        };
        std::map<Place, std::optional<Step>> cameBy{{from, std::nullopt}};
        std::deque<Place> queue{from};
        while (!queue.empty()) {
            const Place p = queue.front();
            queue.pop_front();
            if (goal(p)) {
                std::vector<Move> moves;
                for (Place at = p; cameBy.at(at); at = cameBy.at(at)->origin)
                    moves.insert(moves.begin(), cameBy.at(at)->move);
                return moves;
            }
            for (Arrow a : arrows) {
                const Move m = press(p, a);
                if (m.outcome != Outcome::Walked && m.outcome != Outcome::Doorway) continue;
                if (cameBy.emplace(m.to, Step{p, m}).second) queue.push_back(m.to);
            }
        }
        return std::nullopt;
    }

private:
    struct Grid {
        int sizeX = 0, sizeY = 0;
        std::vector<float> tiles;
    };

    // The door of a square, by the game's own table.
    std::optional<Place> door(const Place& p) {
        state_.NX = static_cast<std::int16_t>(p.nx);
        state_.NY = static_cast<std::int16_t>(p.ny);
        state_.NPC = static_cast<float>(p.npc);
        std::int16_t mapX = static_cast<std::int16_t>(p.mapX),
                     mapY = static_cast<std::int16_t>(p.mapY);
        const std::string to = game::GETNEWLOC(state_, p.loc, mapX, mapY);
        if (to.empty() || to == p.loc) return std::nullopt;
        return Place{to, mapX, mapY, state_.NX, state_.NY, static_cast<int>(state_.NPC)};
    }

    platform::Pc pc_;
    game::GameState state_;
    std::map<std::string, Grid> grids_;
};

}  // namespace route_planning
