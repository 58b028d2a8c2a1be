// The game's per-frame work on the host: composing one walking frame (map, player, layer, copy
// to the screen) and typing one character of dialogue (its glyph and the talking portrait).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "game/core/state.h"
#include "game/graphics/blit.h"
#include "game/graphics/drawing.h"
#include "game/interaction/font.h"
#include "game/world/layer.h"
#include "game/world/render.h"
#include "platform/pc/pc.h"

namespace {

using bench::headless;

// Pixels where x + y is a multiple of 3 become 0, the rest base plus 0 to 7: with base 32, (1, 0)
// gives 33 and (2, 1) gives 0. The cast wraps sums past 255, so base 250 plus 7 is stored as 1.
void fillBlock(std::span<std::uint8_t> block, int width, int height, std::uint8_t base) {
    game::setBlockHeader(block, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            game::setBlockPixel(block, x, y,
                                static_cast<std::uint8_t>((x + y) % 3 ? base + (x ^ y) % 8 : 0));
}

// A town-sized map of varied tiles, the player in the middle of the window facing right.
void makeWorld(game::GameState& state) {
    state.pc.video().setMode(0x13);
    // Fills tiles 0 to 72, the 73 numbers the map formula below can yield; their colours end at
    // 104 + 7 = 111, under the 120 where the frames start.
    for (int n = 0; n <= 72; ++n)
        fillBlock(state.TILES[n], 20, 20, static_cast<std::uint8_t>(32 + n));
    for (auto* frame : {&state.PATCHB, &state.PATCHC, &state.FRPLCLB, &state.FRPLCLC,
                        &state.FRPLCRB, &state.FRPLCRC, &state.WLB, &state.WLC, &state.WRB,
                        &state.WRC, &state.WUB, &state.WUC, &state.WDB, &state.WDC})
        fillBlock(*frame, 20, 20, 120);
    fillBlock(state.ZOAMSR, 20, 32, 200);
    state.SIZEX = 34;
    state.SIZEY = 26;
    // The remainder by 73 keeps each cell on a filled tile: the last one, (33, 25), gives 306 % 73
    // = 14.
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 34; ++x) state.MAP(x, y) = static_cast<float>((x * 7 + y * 3) % 73);
    state.FACE = "r";
    state.VISIBLEX = 8;
    state.VISIBLEY = 6;
    state.X = 8;
    state.Y = 5;
    // The values agree with each other: 8 + 8 = 16 and 5 + 6 = 11. On the screen 160 is 8 tiles of
    // 20, and 88 + 32 rows of sprite ends at 120, the bottom of tile row 5.
    state.MAPX = 16;
    state.MAPY = 11;
    state.PUTX = 160;
    state.PUTY = 88;
}

void walkingFrame(benchmark::State& bench) {
    platform::Pc pc(headless());
    game::GameState state(pc);
    makeWorld(state);
    std::int16_t offset = 0;
    // The order matters: the sprite goes over the map, the layer over both, and the copy takes the
    // finished buffer.
    for (auto _ : bench) {
        game::SCROLL(state, offset);
        game::BLASTPUT(state.BUFFER2, state.ZOAMSR, state.PUTX, state.PUTY, 0);
        game::LAYER(state, offset);
        game::BLASTCOPY(state.BUFFER2, game::screenView(pc));
        // Offsets run 0, -3, down to -18, then 0 again, so the time is an average over seven
        // scroll positions.
        offset = static_cast<std::int16_t>(offset <= -18 ? 0 : offset - 3);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(walkingFrame);

// A glyph file in the game's image format.
void writeGlyph(const std::filesystem::path& path) {
    // Four header bytes and one byte per pixel: 46 in all.
    std::vector<std::uint8_t> block(4 + 6 * 7);
    fillBlock(block, 6, 7, 250);
    std::ofstream out(path, std::ios::binary);
    const std::uint16_t n = static_cast<std::uint16_t>(block.size());
    // The last two bytes hold the block's size, low byte first: 46 is 2E 00.
    const char header[7] = {
        '\xfd', 0, 0, 0, 0, static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
    out.write(header, 7);
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size()));
}

void dialogueCharacter(benchmark::State& bench) {
    // The process number keeps runs at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("tavro-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "font");
    writeGlyph(folder / "font" / "A.fnt");
    platform::Pc pc(headless());
    game::GameState state(pc);
    pc.video().setMode(0x13);
    state.DIRECTORY = folder.string() + "/";
    std::vector<std::uint8_t> portrait(4 + 61 * 61);
    fillBlock(portrait, 61, 61, 40);
    for (auto _ : bench) {
        game::FONT(state, "A", 150, 150);
        game::putBlock(game::screenView(pc), portrait, 5, 72);
        benchmark::ClobberMemory();
    }
    // Removed only after the loop, so the glyph file exists for every FONT call.
    std::filesystem::remove_all(folder);
}
BENCHMARK(dialogueCharacter);

}  // namespace
