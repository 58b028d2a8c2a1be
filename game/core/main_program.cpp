/*
 * Runs the game from start-up to exit status: the start-up, menu and loading steps come first,
 * then the opening room, then an endless loop that polls one key per pass. All of it works on one
 * shared GameState, where pictures are composed in BUFFER2 and copied to the screen when complete.
 * The loop has no normal return, so the game ends by exceptions: a platform error is first turned
 * into a program exit, and that exit carries the status back to the caller.
 */
#include "game/core/main_program.h"

#include <cctype>
#include <string>

#include "game/core/shutdown.h"
#include "game/core/startup.h"
#include "game/core/timing.h"
#include "game/graphics/blit.h"
#include "game/interaction/loading_screen.h"
#include "game/interaction/menu.h"
#include "game/interaction/music.h"
#include "game/interaction/scene_scripts.h"
#include "game/interaction/spacebar.h"
#include "game/interaction/textbox.h"
#include "game/palette/effects.h"
#include "game/palette/fades.h"
#include "game/palette/palette_store.h"
#include "game/world/layer.h"
#include "game/world/map.h"
#include "game/world/movement.h"
#include "game/world/render.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

// The second standing picture is used only when LOC is "tavro"; elsewhere an alternate request
// gets the ordinary one. A FACE other than d, u, l or r yields null, and idlePicture then draws
// the scene without a character.
const CharacterBlock* standingSprite(GameState& state, bool alternate) {
    const bool second = alternate && state.LOC == "tavro";
    if (state.FACE == "d") return second ? &state.ZOAMSD2 : &state.ZOAMSD;
    if (state.FACE == "u") return second ? &state.ZOAMSU2 : &state.ZOAMSU;
    if (state.FACE == "l") return second ? &state.ZOAMSL2 : &state.ZOAMSL;
    if (state.FACE == "r") return second ? &state.ZOAMSR2 : &state.ZOAMSR;
    return nullptr;
}

// An idle picture: the map, the resting character (outdoors the second time in its other
// standing picture), the layer, and the frame to the screen.
void idlePicture(GameState& state, bool alternate, bool restart) {
    DRAWMAP(state, 0, 0);
    if (const CharacterBlock* sprite = standingSprite(state, alternate))
        BLASTPUT(state.BUFFER2, *sprite, state.PUTX, state.PUTY, 0);
    LAYER(state, 0);
    // Only the second idle picture restarts the count, which lets the two pictures alternate for
    // as long as the count runs on.
    if (restart) state.ANIMATE = 0;
    BLASTCOPY(state.BUFFER2, screenView(state.pc));
}

std::string upper(std::string key) {
    // The cast to unsigned char is required: toupper is undefined for negative values, which a
    // plain char above 127 can have.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

void debugDisplay(GameState& state) {
    platform::Console& con = state.pc.console();
    using platform::printForm;
    con.locate(1, 1);
    con.printLine("VX:" + printForm(state.VISIBLEX) + "VY:" + printForm(state.VISIBLEY));
    con.printLine("MX:" + printForm(state.MAPX) + "MY:" + printForm(state.MAPY));
    con.printLine("X:" + printForm(state.X) + "Y:" + printForm(state.Y));
}

void firstScene(GameState& state) {
    platform::Pc& pc = state.pc;
    BLASTCLS(screenView(pc), 0);
    LOADPAL(pc, state.DIRECTORY + "tavro.pal");
    pc.dos().chdir(state.DIRECTORY + "midi");
    const std::int32_t length = BYTESREQUIRED(pc, "rumbo.MID");
    // Half the byte length plus one element, so an odd length still fits: 1001 bytes give 500 + 1
    // = 501.
    state.MIDI.assign(static_cast<std::size_t>(platform::checkInt16(length / 2)) + 1, 0);
    LOADANDPLAYMIDI(state, "rumbo.MID", state.MIDI);
    TEXTBOX(state, scenes::greeting.TEXT, scenes::greeting.PIC, scenes::greeting.COPY,
            scenes::greeting.PAWS);
    state.LOC = "house_n";
    state.PRESENT = "y";
    state.NX = 7;
    state.NY = 5;
    state.NPC = 1;
    state.FACE = "d";
    DOMAP(state);
    DRAWMAP(state, 0, 0);
    state.X = 5;
    state.MAPX = 5;
    state.MAPY = 6;
    state.Y = 6;
    // Cell to pixels, 20 per tile: X = 5 gives 100, and Y = 6 gives 120 - 12 = 108, raising the
    // sprite 12 pixels above its tile's top edge.
    state.PUTX = platform::checkInt16(20 * state.X);
    state.PUTY = platform::checkInt16(20 * state.Y - 12);
    BLASTPUT(state.BUFFER2, state.ZOAMSD, state.PUTX, state.PUTY, 0);
    LAYER(state, 0);
    // The room is already complete in BUFFER2, so the old picture fades out, the copy happens
    // while the screen is dark, and the new one fades in. Copying before the fade-out would show
    // the room too early.
    FADEOUT(state.kernel, 0, 0, 255, state.RGBPAL, state.PALMEM, "");
    BLASTCOPY(state.BUFFER2, screenView(pc));
    FADEIN(state.kernel, 0, 0, 255, state.RGBPAL, state.PALMEM, "");
    state.ANIMATE = 0;
}

void mainLoopPass(GameState& state) {
    const std::string key = upper(state.pc.keyboard().inkey());
    // The length 2 is needed because these keys begin with a zero byte, at which a plain C string
    // would end. With no key waiting, no branch matches and the pass goes on to the idle count.
    if (key == std::string("\0P", 2))
        MOVEDOWN(state);
    else if (key == std::string("\0H", 2))
        MOVEUP(state);
    else if (key == std::string("\0K", 2))
        MOVELEFT(state);
    else if (key == std::string("\0M", 2))
        MOVERIGHT(state);
    else if (key == "#")
        debugDisplay(state);
    else if (key == " ")
        SPACEBAR(state);
    else if (key == "\x1b") {
        // QUIT starts with a ripple of its own, so Escape plays the effect twice. QUIT never
        // returns, so the idle code below is not reached.
        RIPPLE(state.kernel);
        QUIT(state);
    }
    state.ANIMATE += 1;
    // ANIMATE counts passes, not time. With SPEED at 2 the first idle picture comes at 500 and the
    // other at 1000, which sets the count back to 0.
    if (state.ANIMATE == platform::checkInt16(state.SPEED * 250)) idlePicture(state, false, false);
    if (state.ANIMATE == platform::checkInt16(state.SPEED * 500)) idlePicture(state, true, true);
}

void mainLoop(GameState& state) {
    for (;;) mainLoopPass(state);
}

int runGame(GameState& state) {
    state.upcalls.QUIT = [](GameState& s) { QUIT(s); };
    state.upcalls.SNOOZE = [](GameState& s) { SNOOZE(s); };
    try {
        // Two nested blocks are needed because endWithError itself leaves by throwing ProgramExit,
        // and a handler beside the one that threw it would not catch it.
        try {
            STARTUPS(state);
            MENU(state);
            LOADDATA(state);
            firstScene(state);
            mainLoop(state);
        } catch (const platform::BasicError& error) {
            endWithError(state, error);
        }
    } catch (const platform::ProgramExit& exit) {
        return exit.status;
    }
}

}  // namespace game
