/*
 * Sorts the float tile numbers of map squares into classes and finds the graphics block for one.
 * The class tests match exact whole numbers and answer false for anything else, whereas subscript
 * rounds first and raises an error for what 16 bits cannot hold. tileFrame relies on both: a
 * rounded index picks the tile's own block, an exact comparison picks an extra frame.
 */
#include "game/world/tiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "game/core/state.h"
#include "platform/dos/errors.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

// The whole number a tile value stands for, or nothing for a fraction or a value far outside
// the tile range (which no class holds).
bool wholeTile(float tile, int& number) {
    // The range test comes before the cast so that huge values never reach it, and its negated
    // form also rejects not-a-number. 28.5 fails because its floor is 28.
    if (!(tile >= -1 && tile <= lastTile) || tile != std::floor(tile)) return false;
    number = static_cast<int>(tile);
    return true;
}

bool inList(float tile, std::initializer_list<int> numbers) {
    int n = 0;
    return wholeTile(tile, n) && std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

bool inRange(int n, int first, int last) {
    return n >= first && n <= last;
}

}  // namespace

bool isFoliage(float tile) {
    return tile == 1;
}

bool isSolid(float tile) {
    int n = 0;
    if (!wholeTile(tile, n)) return false;
    return n == 3 || n == 9 || n == 11 || n == 14 || n == 15 || n == 17 || n == 18 ||
           inRange(n, 23, 27) || inRange(n, 29, 32) || inRange(n, 38, 44) || inRange(n, 49, 51) ||
           inRange(n, 53, 61) || n == 63 || n == 64;
}

bool isBed(float tile) {
    return tile == 28;
}

bool isForeground(float tile) {
    return inList(tile, {12, 13, 21, 22, 28, 34, 35, 36, 37, 62});
}

bool isAnimated(float tile) {
    return inList(tile, {52, 54, 56, 58, 59, 60, 61});
}

bool isFireplace(float tile) {
    return tile == 54 || tile == 56;
}

int subscript(double value) {
    const double rounded = platform::roundHalfEven(value);
    // Tested after rounding: 32767.4 passes as 32767, while 32767.5 becomes 32768 and is refused.
    if (!(rounded >= -32768 && rounded <= 32767))
        platform::raise(platform::err::SubscriptOutOfRange);
    return static_cast<int>(rounded);
}

std::span<const std::uint8_t> tileFrame(const GameState& state, float tile, int frame) {
    const TileBlock& own = state.TILES[subscript(tile)];
    if (frame != 1 && frame != 2) return own;
    // The second and third frames of each animated tile, by tile number.
    struct Frames {
        int tile;
        const TileBlock* second;
        const TileBlock* third;
    };
    // Holds the same seven numbers as isAnimated; one added only there would keep showing its own
    // block.
    const std::array<Frames, 7> frames{{
        {52, &state.PATCHB, &state.PATCHC},
        {54, &state.FRPLCLB, &state.FRPLCLC},
        {56, &state.FRPLCRB, &state.FRPLCRC},
        {58, &state.WLB, &state.WLC},
        {59, &state.WRB, &state.WRC},
        {60, &state.WUB, &state.WUC},
        {61, &state.WDB, &state.WDC},
    }};
    for (const Frames& f : frames) {
        // Compares the unrounded tile, so 54.4 shows slot 54 in all three frames.
        if (tile == static_cast<float>(f.tile)) return frame == 1 ? *f.second : *f.third;
    }
    return own;
}

}  // namespace game
