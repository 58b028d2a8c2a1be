/*
 * Composes the map picture square by square in BUFFER1 and copies it to BUFFER2, where the
 * movement code adds the player. BUFFER1 thus keeps a picture without the player, which a blocked
 * step reuses. SCROLL puts its offset on the axis of FACE and leaves the drawing to DRAWMAP, which
 * also polls the keyboard at each square and steps the shared ANIMATION counter after each
 * finished picture.
 */
#include "game/world/render.h"

#include "platform/machine/cost.h"

#include <string>

#include "game/core/state.h"
#include "game/graphics/blit.h"
#include "game/world/tiles.h"
#include "platform/dos/errors.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

constexpr std::uint8_t escKey = 27;

// Squares to draw: columns and rows relative to the view's top-left square.
struct Extent {
    int firstColumn, lastColumn, firstRow, lastRow;
};

// The extra row or column on the side the player faces fills the strip that a scroll offset
// uncovers. Facing "u", rows start at -1, so MAP and VISIBLE must accept that index.
Extent extentFor(const std::string& face) {
    Extent e{0, windowColumns - 1, 0, windowRows - 1};
    if (face == "d")
        e.lastRow += 1;
    else if (face == "u")
        e.firstRow -= 1;
    else if (face == "l")
        e.firstColumn -= 1;
    else if (face == "r")
        e.lastColumn += 1;
    return e;
}

// Takes a waiting key out of the buffer; Esc ends the game, anything else is lost. The check's
// cost is part of the square's (mapSquareNs).
void checkForEsc(GameState& state) {
    const auto key = state.pc.keyboard().read();
    if (!key || key->ascii != escKey) return;
    // If QUIT returns, drawing goes on with the next square; without a QUIT the exception unwinds
    // to main, which returns status 0.
    if (state.upcalls.QUIT)
        state.upcalls.QUIT(state);
    else
        throw platform::ProgramExit{0};
}

}  // namespace

std::span<const std::uint8_t> characterSprite(const GameState& state) {
    if (state.NPC == 1)
        return state.ANIMATION == 0 ? std::span<const std::uint8_t>(state.NPCS[1]) : state.NPC1B;
    return state.NPCS[subscript(state.NPC)];
}

void DRAWMAP(GameState& state, std::int16_t XOFFSET, std::int16_t YOFFSET) {
    const SurfaceView background = state.BUFFER1.view();
    BLASTCLS(background, emptyColour);
    BLASTCLS(state.BUFFER2, emptyColour);

    const int viewX = subscript(state.VISIBLEX);
    const int viewY = subscript(state.VISIBLEY);
    const Extent extent = extentFor(state.FACE);
    const bool present = state.PRESENT == "y";
    for (int row = extent.firstRow; row <= extent.lastRow; ++row) {
        for (int column = extent.firstColumn; column <= extent.lastColumn; ++column) {
            const int x = viewX + column;
            const int y = viewY + row;
            const float tile = state.MAP(x, y);
            state.VISIBLE(column, row) = tile;
            const auto px = platform::checkInt16(column * squarePixels + XOFFSET);
            const auto py = platform::checkInt16(row * squarePixels + YOFFSET);
            if (tile != emptyTile) {
                const int frame = isAnimated(tile) ? state.ANIMATION : 0;
                BLASTPUT(background, tileFrame(state, tile, frame), px, py, 0);
            }
            // Rows run top to bottom, so the row above is already drawn when the sprite, shifted
            // up by characterRise, reaches into it.
            if (present && x == state.NX && y == state.NY) {
                BLASTPUT(background, characterSprite(state), px,
                         platform::checkInt16(py - characterRise), 0);
            }
            state.pc.clock().charge(platform::cost::mapSquareNs);
            checkForEsc(state);
        }
    }
    BLASTCOPY(background, state.BUFFER2);
    // Stepped only after the last square, so one picture uses one frame throughout; the values run
    // 0, 1, 2, 0.
    state.ANIMATION = state.ANIMATION >= 2 ? 0 : static_cast<std::int16_t>(state.ANIMATION + 1);
}

// Any other FACE draws nothing and leaves ANIMATION as it was.
void SCROLL(GameState& state, std::int16_t OFFSET) {
    if (state.FACE == "d" || state.FACE == "u")
        DRAWMAP(state, 0, OFFSET);
    else if (state.FACE == "l" || state.FACE == "r")
        DRAWMAP(state, OFFSET, 0);
}

}  // namespace game
