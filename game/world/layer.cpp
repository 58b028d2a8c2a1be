/*
 * Draws again, over the player sprite already in BUFFER2, the things that may hide part of it.
 * LAYER lays the foliage overlay first, then finds the rule for FACE and draws that rule's
 * foreground tiles and lastly the character. It changes nothing but BUFFER2, and has to run after
 * the map and the player are drawn, or they would cover its work.
 */
#include "game/world/layer.h"

#include <array>
#include <span>

#include "game/core/state.h"
#include "game/graphics/blit.h"
#include "game/world/render.h"
#include "game/world/tiles.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

// A square beside the player, as a step (dx, dy) from the player's square.
struct Near {
    int dx, dy;
};

struct FaceRule {
    const char* face;
    bool horizontal;  // the axis OFFSET moves the foreground squares on
    std::array<Near, 4> foreground;
    int foregroundCount;
    std::array<Near, 2> character;
    int characterCount;
};

// The counts matter because unused slots are zero-filled and would read as the player's own
// square. Facing "d" from (5, 7), the character is looked for at (5, 9), since at (5, 8) it would
// block the step.
constexpr std::array<FaceRule, 4> faceRules{{
    {"d", false, {{{0, 0}}}, 1, {{{0, 2}}}, 1},
    {"u", false, {{{0, 0}}}, 1, {{{0, 1}}}, 1},
    {"l", true, {{{-1, 0}, {0, 0}}}, 2, {{{-1, 1}, {0, 1}}}, 2},
    {"r", true, {{{1, 0}, {0, 0}, {0, -1}, {1, -1}}}, 4, {{{1, 1}, {0, 1}}}, 2},
}};

std::int16_t pixel(float value) {
    return platform::toInt16(value);
}

// During a scroll, walk() passes the offset it gave SCROLL, so each redrawn tile lands on its own
// copy in the map picture.
void drawForeground(GameState& state, const FaceRule& rule, float offset) {
    for (int i = 0; i < rule.foregroundCount; ++i) {
        const Near n = rule.foreground[i];
        const float tile = state.MAP(state.MAPX + n.dx, state.MAPY + n.dy);
        if (!isForeground(tile)) continue;
        const float px = squarePixels * (state.X + n.dx) + (rule.horizontal ? offset : 0);
        const float py = squarePixels * (state.Y + n.dy) + (rule.horizontal ? 0 : offset);
        BLASTPUT(state.BUFFER2, tileFrame(state, tile, 0), pixel(px), pixel(py), 0);
    }
}

void drawCharacter(GameState& state, const FaceRule& rule) {
    if (state.PRESENT != "y") return;
    for (int i = 0; i < rule.characterCount; ++i) {
        const Near n = rule.character[i];
        if (state.NX != state.MAPX + n.dx || state.NY != state.MAPY + n.dy) continue;
        const int px = squarePixels * (state.X + n.dx);
        const int py = squarePixels * (state.Y + n.dy) - characterRise;
        BLASTPUT(state.BUFFER2, characterSprite(state), platform::checkInt16(px),
                 platform::checkInt16(py), 0);
    }
}

}  // namespace

void LAYER(GameState& state, float OFFSET) {
    if (isFoliage(state.MAP(state.MAPX, state.MAPY))) {
        // DRAWMAP has already advanced ANIMATION: a picture drawn with frame 2 gets RUSTLE, one
        // drawn with frame 0 or 1 gets RUSTLE2.
        const OverlayBlock& overlay = state.ANIMATION == 0 ? state.RUSTLE : state.RUSTLE2;
        BLASTPUT(state.BUFFER2, overlay, platform::checkInt16(state.PUTX + 2),
                 platform::checkInt16(state.PUTY + 23), 0);
    }
    for (const FaceRule& rule : faceRules) {
        if (state.FACE != rule.face) continue;
        drawForeground(state, rule, OFFSET);
        drawCharacter(state, rule);
    }
}

}  // namespace game
