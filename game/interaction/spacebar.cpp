/*
 * Turns a press of the action button into dialogue and short cutscenes. SPACEBAR finds the square
 * next to the player, tests it for a fireplace and for the character, and on a match goes through
 * talkTo to converse, where a counter in GameState picks the lines. Spoken lines go through say to
 * TEXTBOX, which rebuilds the map buffers before it returns, so a scene started after a
 * conversation can draw over BUFFER1 straight away. The fades work as a pair: fadeOut stores the
 * colours that the next fadeIn climbs back to.
 */
#include "game/interaction/spacebar.h"

#include <string>

#include "game/core/state.h"
#include "game/core/timing.h"
#include "game/graphics/blit.h"
#include "game/graphics/image_file.h"
#include "game/interaction/scene_scripts.h"
#include "game/interaction/textbox.h"
#include "game/palette/effects.h"
#include "game/palette/fades.h"
#include "game/world/layer.h"
#include "game/world/map.h"
#include "game/world/render.h"
#include "game/world/tiles.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

void say(GameState& state, const scenes::DialogueLine& line) {
    TEXTBOX(state, line.TEXT, line.PIC, line.COPY, line.PAWS);
}

void say(GameState& state, std::span<const scenes::DialogueLine> lines) {
    for (const scenes::DialogueLine& line : lines) say(state, line);
}

// The whole palette to black and back, with the game's palette pair.
void fadeOut(GameState& state, std::string_view EXIT = "") {
    // Only an EXIT of "y" cuts the fade short, so the default "" and the "n" from throwOut both
    // run the full 64 steps. A second fadeOut without a fadeIn between would store black as the
    // colours to return to.
    FADEOUT(state.kernel, 0, 0, 255, state.RGBPAL, state.PALMEM, EXIT);
}
void fadeIn(GameState& state) {
    FADEIN(state.kernel, 0, 0, 255, state.RGBPAL, state.PALMEM, "");
}

// BUFFER1 with one sprite on it, shown.
void showWithSprite(GameState& state, std::span<const std::uint8_t> sprite, std::int16_t x,
                    std::int16_t y) {
    // BUFFER1 keeps the picture without the sprite, so copying it first wipes the sprite of the
    // previous call and an animation leaves no trail.
    BLASTCOPY(state.BUFFER1, state.BUFFER2);
    BLASTPUT(state.BUFFER2, sprite, x, y, 0);
    BLASTCOPY(state.BUFFER2, screenView(state.pc));
}

// Character 3 throws zoam out: the town shakes three times and he falls in from above.
void throwOut(GameState& state) {
    state.LOC = "tavro";
    DOMAP(state);
    fadeOut(state, "n");
    // The four position pairs must agree: X is MAPX - VISIBLEX (16 - 8 = 8) and Y is MAPY -
    // VISIBLEY (5 - 0 = 5).
    state.VISIBLEX = 8;
    state.VISIBLEY = 0;
    state.MAPX = 16;
    state.MAPY = 5;
    state.X = 8;
    state.Y = 5;
    state.PUTX = platform::checkInt16(squarePixels * state.X);
    state.PUTY = platform::checkInt16(squarePixels * state.Y - characterRise);
    state.PRESENT = "";
    // The town is put on the screen while the palette is still black, so it appears only as fadeIn
    // raises the levels.
    DRAWMAP(state, 0, 0);
    BLASTCOPY(state.BUFFER2, screenView(state.pc));
    fadeIn(state);

    DELAY(state.kernel, 500);
    SHAKE(state.kernel, 2000);
    DELAY(state.kernel, 500);
    SHAKE(state.kernel, 2000);
    DELAY(state.kernel, 500);
    SHAKE(state.kernel, 3000);

    constexpr std::int16_t fallX = 160, landY = 88;
    // The falling sprite is shown at 68, 74, 80 and 86; the next value, 92, is past landY and ends
    // the loop, and the landing sprite is then drawn at exactly 88.
    for (std::int16_t FLYINGZOAMY = 68; FLYINGZOAMY <= landY; FLYINGZOAMY += 6) {
        showWithSprite(state, state.ZOAMX1, fallX, FLYINGZOAMY);
        DELAY(state.kernel, 25);
    }
    showWithSprite(state, state.ZOAMSU, fallX, landY);
    say(state, scenes::thrownOut);
}

// Character 5 turns zoam into Horblatt for a while.
void transform(GameState& state) {
    CharacterBlock FRY{};
    // The file names below carry no directory, so the current one is set once before the loop.
    state.pc.dos().chdir(state.DIRECTORY + "sprites");
    for (int NUMTILES = 2; NUMTILES <= 7; ++NUMTILES) {
        const std::string FILE = "zoamx" + std::to_string(NUMTILES);
        loadImage(state.pc, FILE + ".til", FRY);
        showWithSprite(state, FRY, state.PUTX, state.PUTY);
        DELAY(state.kernel, 250);
    }
    say(state, scenes::transformed);
    showWithSprite(state, state.ZOAMSD, state.PUTX, state.PUTY);
    say(state, scenes::changedBack);
    state.PTALK = 1;
    state.FACE = "d";
}

// The two tests of one press, in this order: the short line once the counter is 1, the long
// conversation (and what follows it) while it is 0.
void converse(GameState& state, float& counter, const scenes::Conversation& conversation,
              void (*afterwards)(GameState&) = nullptr) {
    // Testing for 1 before 0 matters: the other way round, the long conversation would set the
    // counter to 1 and the short line would follow in the same press. A counter with any other
    // value says nothing.
    if (counter == 1) say(state, conversation.again);
    if (counter == 0) {
        say(state, conversation.first);
        counter = 1;
        if (afterwards) afterwards(state);
    }
}

void talkTo(GameState& state, float character) {
    if (character == 1) converse(state, state.NTALK, scenes::god);
    if (character == 2) converse(state, state.ATALK, scenes::characterTwo);
    if (character == 3) converse(state, state.JTALK, scenes::characterThree, throwOut);
    if (character == 4) converse(state, state.HTALK, scenes::characterFour);
    if (character == 5) converse(state, state.PTALK, scenes::characterFive, transform);
}

}  // namespace

void SPACEBAR(GameState& state) {
    // With a FACE other than the four letters both stay 0, and the tests below then look at square
    // (0, 0).
    float XEY = 0, WHY = 0;
    if (state.FACE == "d") {
        XEY = state.MAPX;
        WHY = state.MAPY + 1;
    } else if (state.FACE == "u") {
        XEY = state.MAPX;
        WHY = state.MAPY - 1;
    } else if (state.FACE == "l") {
        XEY = state.MAPX - 1;
        WHY = state.MAPY;
    } else if (state.FACE == "r") {
        XEY = state.MAPX + 1;
        WHY = state.MAPY;
    }
    // The two tests are independent, so a character standing on a fireplace square gives the
    // remark first and then the conversation.
    if (isFireplace(state.MAP(subscript(XEY), subscript(WHY)))) say(state, scenes::fireplaceRemark);
    if (XEY == state.NX && WHY == state.NY) talkTo(state, state.NPC);
}

void SNOOZE(GameState& state) {
    fadeOut(state);
    // The screen is cleared while black, then the levels are raised again before the dialogue,
    // because TEXTBOX chooses its panel shades from the blue levels it reads out of the palette.
    BLASTCLS(screenView(state.pc), 0);
    fadeIn(state);
    say(state, scenes::sleeping);
    fadeOut(state);
    // The room is put together in BUFFER2 and copied to the screen once, still under the black
    // palette, so none of the steps show.
    DRAWMAP(state, 0, 0);
    state.FACE = "d";
    BLASTCOPY(state.BUFFER1, state.BUFFER2);
    BLASTPUT(state.BUFFER2, state.ZOAMSD, platform::checkInt16(squarePixels * state.X),
             platform::checkInt16(squarePixels * state.Y - characterRise), 0);
    LAYER(state, 0);
    BLASTCOPY(state.BUFFER2, screenView(state.pc));
    fadeIn(state);
}

}  // namespace game
