#include "game/world/movement.h"

#include <algorithm>
#include <array>
#include <string>

#include "game/core/state.h"
#include "game/core/timing.h"
#include "game/graphics/blit.h"
#include "game/palette/fades.h"
#include "game/world/layer.h"
#include "game/world/map.h"
#include "game/world/render.h"
#include "game/world/tiles.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

enum class FurtherBlock { None, StandingOnBed, LeftEdge };
enum class WalkOn { DownKeyAtFrame, AnyKeyAtFrame, AnyKeyAfterFrame };
enum class Chain { ColdecAndAgain, Again, Return };
enum class Ending { Coldec, SnoozeOnBed };

// What differs between the four directions.
struct Direction {
    const char* face;
    int dx, dy;  // from the player's square to the target square
    bool bedBlocks;
    FurtherBlock further;
    // The sprite moves instead of the view when the position along the step's axis (MAPX or
    // MAPY) is below `low`, or past SIZE - 5 (from SIZE - 5 on with stopsAtHigh).
    int low;
    bool stopsAtHigh;
    // MOVELEFT only: a player on the window's centre column scrolls the view back even past
    // SIZEX - 5 (see spriteMoves).
    bool scrollsBackFromCentre;
    float spriteStep;  // pixels per frame when the sprite moves, rounded to 3 or 2
    float scrollStep;  // SCROLLER change per frame while the view scrolls
    Slots<CharacterBlock, 1, 5> GameState::*walking;
    CharacterBlock GameState::*standing;
    WalkOn walkOn;
    int walkFrame;  // WALKNUM that the keep-walking test compares with
    Chain chain;
    Ending ending;
};

// clang-format off
constexpr Direction down{"d", 0, 1, true, FurtherBlock::StandingOnBed, 5, true, false, 2.9f, -3,
                         &GameState::ZOAMD, &GameState::ZOAMSD,
                         WalkOn::DownKeyAtFrame, 9, Chain::ColdecAndAgain, Ending::Coldec};
constexpr Direction up{"u", 0, -1, true, FurtherBlock::None, 6, false, false, -2.9f, 3,
                       &GameState::ZOAMU, &GameState::ZOAMSU,
                       WalkOn::AnyKeyAtFrame, 8, Chain::Again, Ending::Coldec};
constexpr Direction left{"l", -1, 0, false, FurtherBlock::LeftEdge, 9, false, true, -2.222223f, 3,
                         &GameState::ZOAML, &GameState::ZOAMSL,
                         WalkOn::AnyKeyAfterFrame, 7, Chain::Return, Ending::SnoozeOnBed};
constexpr Direction right{"r", 1, 0, false, FurtherBlock::None, 8, false, false, 2.222223f, -3,
                          &GameState::ZOAMR, &GameState::ZOAMSR,
                          WalkOn::AnyKeyAfterFrame, 9, Chain::Return, Ending::SnoozeOnBed};
// clang-format on

constexpr int lastFrame = 10;
constexpr float fullSquare = squarePixels;
constexpr float frameDelayMs = 25;
// The walking sprite of each frame, WALKNUM 1..10; 0 is the standing sprite.
constexpr std::array<int, lastFrame> walkingSprites{3, 1, 2, 1, 3, 4, 5, 4, 3, 0};
const std::string downArrow{'\0', 'P'};

bool horizontal(const Direction& d) {
    return d.dx != 0;
}

bool blocked(GameState& state, const Direction& d) {
    const int tx = state.MAPX + d.dx;
    const int ty = state.MAPY + d.dy;
    const float target = state.MAP(tx, ty);
    bool blocks = isSolid(target) || (d.bedBlocks && isBed(target));
    if (state.NX == tx && state.NY == ty) blocks = true;  // whether the character is shown or not
    if (d.further == FurtherBlock::StandingOnBed && isBed(state.MAP(state.MAPX, state.MAPY)))
        blocks = true;
    if (d.further == FurtherBlock::LeftEdge && state.MAPX == 0) blocks = true;
    return blocks;
}

// The player's window column while the view scrolls sideways.
constexpr int centreColumn = 8;

bool spriteMoves(const GameState& state, const Direction& d) {
    const float position = horizontal(d) ? state.MAPX : state.MAPY;
    const float high = (horizontal(d) ? state.SIZEX : state.SIZEY) - 5;
    if (position < d.low) return true;
    if (d.stopsAtHigh ? position < high : position <= high) return false;
    // MOVERIGHT scrolls up to MAPX = SIZEX - 4, which leaves the view four columns past the
    // map's right edge. Walking back from there the sprite would step off the centre column
    // and the view would then scroll one column too few, leaving the player on column -1 at
    // the left edge; scrolling back while the player is on the centre column brings the view
    // in again. Anywhere the view never went past the edge this is the same rule.
    return !(d.scrollsBackFromCentre && state.X == centreColumn);
}

void restPosition(GameState& state) {
    state.PUTX = platform::checkInt16(squarePixels * state.X);
    state.PUTY = platform::checkInt16(squarePixels * state.Y - characterRise);
}

// One frame's move of the sprite, kept from passing the target square's resting place.
void moveSprite(GameState& state, const Direction& d) {
    std::int16_t& put = horizontal(d) ? state.PUTX : state.PUTY;
    const int limit = horizontal(d) ? squarePixels * (state.X + d.dx)
                                    : squarePixels * (state.Y + d.dy) - characterRise;
    put = platform::toInt16(static_cast<float>(put) + d.spriteStep);
    if (d.dx + d.dy > 0 && put > limit) put = platform::checkInt16(limit);
    if (d.dx + d.dy < 0 && put < limit) put = platform::checkInt16(limit);
}

void putPlayer(GameState& state, std::span<const std::uint8_t> sprite) {
    BLASTPUT(state.BUFFER2, sprite, state.PUTX, state.PUTY, 0);
}

std::span<const std::uint8_t> frameSprite(const GameState& state, const Direction& d, int walknum) {
    const int n = walkingSprites[static_cast<std::size_t>(walknum - 1)];
    if (n == 0) return state.*d.standing;
    return (state.*d.walking)[n];
}

bool keepsWalking(const Direction& d, const std::string& key, int walknum) {
    switch (d.walkOn) {
        case WalkOn::DownKeyAtFrame:
            return key == downArrow && walknum == d.walkFrame;
        case WalkOn::AnyKeyAtFrame:
            return !key.empty() && walknum == d.walkFrame;
        case WalkOn::AnyKeyAfterFrame:
            return !key.empty() && walknum > d.walkFrame;
    }
    return false;
}

// One square on: the window square when the sprite moved, the view when the map scrolled.
void advance(GameState& state, const Direction& d, bool noscroll) {
    state.MAPX = platform::checkInt16(state.MAPX + d.dx);
    state.MAPY = platform::checkInt16(state.MAPY + d.dy);
    if (noscroll) {
        state.X = platform::checkInt16(state.X + d.dx);
        state.Y = platform::checkInt16(state.Y + d.dy);
    } else {
        state.VISIBLEX += static_cast<float>(d.dx);
        state.VISIBLEY += static_cast<float>(d.dy);
    }
}

void showFrame(GameState& state) {
    BLASTCOPY(state.BUFFER2, screenView(state.pc));
}

// The blocked step: the player only turns, over the last map picture.
void turnOnly(GameState& state, const Direction& d) {
    BLASTCOPY(state.BUFFER1, state.BUFFER2);
    putPlayer(state, state.*d.standing);
    LAYER(state, 0);
    showFrame(state);
    DELAY(state.kernel, frameDelayMs);
    CLEARINKEY(state.pc);
}

enum class Outcome { Stepped, Chained };

// The ten walking frames of one step; Chained when a waiting key cut it short (the position
// is then already updated).
Outcome walk(GameState& state, const Direction& d, bool noscroll) {
    float scroller = 0;
    for (int walknum = 1; walknum <= lastFrame;) {
        CLEARINKEY(state.pc);
        if (!noscroll) {
            SCROLL(state, platform::toInt16(scroller));
        } else {
            DRAWMAP(state, 0, 0);
            moveSprite(state, d);
        }
        putPlayer(state, frameSprite(state, d, walknum));
        LAYER(state, scroller);
        showFrame(state);
        DELAY(state.kernel, frameDelayMs);
        if (!noscroll) scroller = std::clamp(scroller + d.scrollStep, -fullSquare, fullSquare);
        ++walknum;
        if (keepsWalking(d, state.pc.keyboard().inkey(), walknum)) {
            advance(state, d, noscroll);
            return Outcome::Chained;
        }
    }
    return Outcome::Stepped;
}

void move(GameState& state, const Direction& d) {
    for (;;) {
        state.FACE = d.face;
        const bool nomove = blocked(state, d);
        const bool noscroll = spriteMoves(state, d);
        restPosition(state);
        if (!nomove) {
            if (walk(state, d, noscroll) == Outcome::Chained) {
                if (d.chain == Chain::Return) return;
                if (d.chain == Chain::ColdecAndAgain) COLDEC(state);
                continue;
            }
            advance(state, d, noscroll);
        } else {
            turnOnly(state, d);
        }
        break;
    }
    if (d.ending == Ending::Coldec) {
        COLDEC(state);
    } else if (isBed(state.MAP(state.MAPX, state.MAPY)) && state.upcalls.SNOOZE) {
        state.upcalls.SNOOZE(state);
    }
}

}  // namespace

void MOVEDOWN(GameState& state) {
    move(state, down);
}
void MOVEUP(GameState& state) {
    move(state, up);
}
void MOVELEFT(GameState& state) {
    move(state, left);
}
void MOVERIGHT(GameState& state) {
    move(state, right);
}

void COLDEC(GameState& state) {
    std::string to = GETNEWLOC(state, state.LOC, state.MAPX, state.MAPY);
    if (to.empty()) to = state.LOC;
    if (to == state.LOC) return;
    state.LOC = to;
    DOMAP(state);
    FADEOUT(state.kernel, 0, 0, 255, state.RGBPAL, state.PALMEM, "n");
    restPosition(state);
    DRAWMAP(state, 0, 0);
    if (state.FACE == "d")
        putPlayer(state, state.ZOAMSD);
    else if (state.FACE == "u")
        putPlayer(state, state.ZOAMSU);
    showFrame(state);
    FADEIN(state.kernel, 0, 0, 255, state.RGBPAL, state.PALMEM, "n");
}

}  // namespace game
