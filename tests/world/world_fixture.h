// What the world's tests share: a headless PC on the virtual clock (optionally with an input
// script), a game state whose sprites and tiles are small solid blocks of distinct colours,
// and a data folder for map files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "../support/test_pc.h"
#include "game/core/state.h"
#include "game/core/timing.h"
#include "game/graphics/surface.h"
#include "platform/machine/cost.h"

namespace world_test {

// Colours of the fixture's blocks; 0 is transparent and 16 the empty square.
inline std::uint8_t tileColour(int tile) {
    return static_cast<std::uint8_t>(100 + tile);
}  // 100..172
inline constexpr std::uint8_t frameColourBase = 180;  // the animated tiles' frames 1, 2: 180..193
inline constexpr std::uint8_t rustleColour = 200, rustle2Colour = 201;
inline std::uint8_t npcColour(int n) {
    return static_cast<std::uint8_t>(210 + n);
}  // 211..215
inline constexpr std::uint8_t npc1bColour = 216;
inline constexpr std::uint8_t standingColour[4] = {220, 221, 222, 223};  // d, u, l, r
inline std::uint8_t walkingColour(int direction, int n) {
    return static_cast<std::uint8_t>(225 + 6 * direction + n);  // 226..253
}

// Fills a storage slot with a width x height block of one colour.
inline void fillBlock(std::span<std::uint8_t> storage, int width, int height, std::uint8_t colour) {
    game::setBlockHeader(storage, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) game::setBlockPixel(storage, x, y, colour);
}

// Thrown by the test's QUIT, which never returns in the game either.
struct QuitCalled {};

struct World {
    // `script` is the text of an input script ("" for none).
    explicit World(const std::string& script = "")
        : pc(testing_pc::scriptedOptions(folder, script, "keys.txt")), state(pc) {
        state.DIRECTORY = folder.str() + "/";
        folder.write("data/.keep", "");
        pc.video().setMode(0x13);
        fillSprites();
        state.upcalls.QUIT = [this](game::GameState&) {
            ++quits;
            throw QuitCalled{};
        };
        state.upcalls.SNOOZE = [this](game::GameState&) { ++snoozes; };
        // DELAY's first call calibrates; measure one frame's wait after it and start every
        // test at a round machine time, which input scripts count from.
        game::DELAY(state.kernel, 25);
        delay25Ns = testing_pc::machineTimeOf(pc, [this] { game::DELAY(state.kernel, 25); });
        pc.clock().waitUntil(startNs);
    }

    static constexpr std::int64_t startNs = 1'000'000'000;

    void writeMap(const std::string& location, const std::string& text) const {
        folder.write("data/" + location + ".map", text);
    }
    // A map text of `width` x `height` squares, all `fill` but the listed ones.
    struct Square {
        int x, y;
        int tile;
    };
    static std::string mapText(int width, int height, int fill, std::vector<Square> squares = {}) {
        std::vector<int> tiles(static_cast<std::size_t>(width * height), fill);
        for (const Square& s : squares) tiles[static_cast<std::size_t>(s.y * width + s.x)] = s.tile;
        std::ostringstream out;
        out << width << "," << height << "\n";
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                out << (x ? "," : "") << tiles[static_cast<std::size_t>(y * width + x)];
            out << "\n";
        }
        return out.str();
    }
    // Sets MAP and the size directly, every square of 0..60 `fill` but the listed ones.
    void setMap(int width, int height, int fill, std::vector<Square> squares = {}) {
        state.SIZEX = static_cast<float>(width);
        state.SIZEY = static_cast<float>(height);
        for (int y = -1; y <= 60; ++y)
            for (int x = -1; x <= 60; ++x) state.MAP(x, y) = static_cast<float>(fill);
        for (const Square& s : squares) state.MAP(s.x, s.y) = static_cast<float>(s.tile);
    }
    // Puts the player on map square (mapX, mapY) with the view's corner at (viewX, viewY).
    void placePlayer(int mapX, int mapY, int viewX = 0, int viewY = 0) {
        state.MAPX = static_cast<std::int16_t>(mapX);
        state.MAPY = static_cast<std::int16_t>(mapY);
        state.VISIBLEX = static_cast<float>(viewX);
        state.VISIBLEY = static_cast<float>(viewY);
        state.X = static_cast<std::int16_t>(mapX - viewX);
        state.Y = static_cast<std::int16_t>(mapY - viewY);
        state.PUTX = static_cast<std::int16_t>(20 * state.X);
        state.PUTY = static_cast<std::int16_t>(20 * state.Y - 12);
    }

    // Shows character `npc` on map square (mapX, mapY).
    void placeCharacter(int npc, int mapX, int mapY) {
        state.PRESENT = "y";
        state.NPC = static_cast<float>(npc);
        state.NX = static_cast<std::int16_t>(mapX);
        state.NY = static_cast<std::int16_t>(mapY);
    }

    std::uint8_t screenAt(int x, int y) { return pc.video().vram()[y * 320 + x]; }
    static std::uint8_t at(const game::Surface& s, int x, int y) { return s.at(x, y); }

    // The top-left pixel of the first row holding `colour`, scanning rows from the top.
    static std::optional<std::pair<int, int>> find(const std::uint8_t* pixels,
                                                   std::uint8_t colour) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (pixels[y * 320 + x] == colour) return std::pair{x, y};
        return std::nullopt;
    }

    void push(std::uint8_t ascii, std::uint8_t scan = 0) { pc.keyboard().push({ascii, scan}); }
    bool keysWaiting() { return pc.keyboard().head() != pc.keyboard().tail(); }

    testing_pc::ScratchFolder folder;  // first: the script lives in it
    platform::Pc pc;
    game::GameState state;
    std::int64_t delay25Ns = 0;
    int quits = 0;
    int snoozes = 0;

private:
    void fillSprites() {
        for (int n = 0; n <= 72; ++n) fillBlock(state.TILES[n], 20, 20, tileColour(n));
        game::TileBlock* frames[] = {&state.PATCHB,  &state.PATCHC,  &state.FRPLCLB, &state.FRPLCLC,
                                     &state.FRPLCRB, &state.FRPLCRC, &state.WLB,     &state.WLC,
                                     &state.WRB,     &state.WRC,     &state.WUB,     &state.WUC,
                                     &state.WDB,     &state.WDC};
        for (int i = 0; i < 14; ++i)
            fillBlock(*frames[i], 20, 20, static_cast<std::uint8_t>(frameColourBase + i));
        fillBlock(state.RUSTLE, 20, 20, rustleColour);
        fillBlock(state.RUSTLE2, 20, 20, rustle2Colour);
        for (int n = 1; n <= 5; ++n) fillBlock(state.NPCS[n], 20, 32, npcColour(n));
        fillBlock(state.NPC1B, 20, 32, npc1bColour);
        game::CharacterBlock* standing[] = {&state.ZOAMSD, &state.ZOAMSU, &state.ZOAMSL,
                                            &state.ZOAMSR};
        game::Slots<game::CharacterBlock, 1, 5>* walking[] = {&state.ZOAMD, &state.ZOAMU,
                                                              &state.ZOAML, &state.ZOAMR};
        for (int d = 0; d < 4; ++d) {
            fillBlock(*standing[d], 20, 32, standingColour[d]);
            for (int n = 1; n <= 5; ++n) fillBlock((*walking[d])[n], 20, 32, walkingColour(d, n));
        }
    }
};

// A test with a World made for it.
class WorldTest : public ::testing::Test {
protected:
    World world;
    platform::Pc& pc = world.pc;
    game::GameState& state = world.state;
};

}  // namespace world_test
