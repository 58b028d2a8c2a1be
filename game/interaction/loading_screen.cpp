/*
 * Loads the game's sprites and tiles while keeping the screen moving. The helper functions pair
 * file names with the arrays in the game state that receive them, and LoadingScreen walks those
 * lists, loading one file and then taking one progress step. The same step later runs between
 * smiley frames and while waiting for a key, with the bar switched off. File names carry no
 * folder, so every load depends on the last chdir.
 */
#include "game/interaction/loading_screen.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/core/state.h"
#include "game/core/timing.h"
#include "game/graphics/blit.h"
#include "game/graphics/drawing.h"
#include "game/graphics/image_file.h"
#include "game/interaction/font.h"
#include "game/palette/effects.h"
#include "game/palette/fades.h"
#include "game/palette/palette_store.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

constexpr std::size_t smileBytes = 805 * 4;
constexpr std::size_t barBytes = 6 * 4;
constexpr int rotationsPerStep = 5;
constexpr int smileyFrames = 23;
constexpr int slowSmileyFrames = 15;  // frames 1..15 hold longer than the rest
constexpr int messageBandColour = 35;
constexpr int messageY = 100;

using Load = std::pair<std::string, std::span<std::uint8_t>>;

// The player's sprites in the order they load: for each direction the standing picture, the
// second standing picture and the five walking frames; then the flying pose.
std::vector<Load> playerSprites(GameState& s) {
    // Holds references, so the spans built from it point straight into the game state and the
    // loads fill it without a further copy.
    struct Direction {
        char letter;
        CharacterBlock& standing;
        CharacterBlock& standing2;
        Slots<CharacterBlock, 1, 5>& walking;
    };
    const Direction directions[] = {{'d', s.ZOAMSD, s.ZOAMSD2, s.ZOAMD},
                                    {'l', s.ZOAMSL, s.ZOAMSL2, s.ZOAML},
                                    {'r', s.ZOAMSR, s.ZOAMSR2, s.ZOAMR},
                                    {'u', s.ZOAMSU, s.ZOAMSU2, s.ZOAMU}};
    std::vector<Load> loads;
    // For 'd' this gives zoamsd.til, zoamsd2.til and zoamd1.til to zoamd5.til.
    for (const Direction& d : directions) {
        loads.emplace_back(std::string("zoams") + d.letter + ".til", d.standing);
        loads.emplace_back(std::string("zoams") + d.letter + "2.til", d.standing2);
        for (int k = 1; k <= 5; ++k)
            loads.emplace_back(std::string("zoam") + d.letter + std::to_string(k) + ".til",
                               d.walking[k]);
    }
    loads.emplace_back("zoamx1.til", s.ZOAMX1);
    return loads;
}

// The animation frames and overlays that follow the tiles ("56c.map" loads twice).
std::vector<Load> extraFrames(GameState& s) {
    // The order sets only when each file loads; every entry, the repeated one included, moves the
    // bar on by one piece.
    return {{"rustle.map", s.RUSTLE}, {"rustle2.map", s.RUSTLE2}, {"52b.map", s.PATCHB},
            {"52c.map", s.PATCHC},    {"54b.map", s.FRPLCLB},     {"54c.map", s.FRPLCLC},
            {"56b.map", s.FRPLCRB},   {"56c.map", s.FRPLCRC},     {"56c.map", s.FRPLCRC},
            {"58b.map", s.WLB},       {"58C.map", s.WLC},         {"59b.map", s.WRB},
            {"59C.map", s.WRC},       {"60b.map", s.WUB},         {"60C.map", s.WUC},
            {"61b.map", s.WDB},       {"61C.map", s.WDC}};
}

// Tile n's file: n in two digits at least.
std::string tileFile(int n) {
    // 7 becomes "07.map" and 72 becomes "72.map".
    return (n < 10 ? "0" : "") + std::to_string(n) + ".map";
}

class LoadingScreen {
public:
    explicit LoadingScreen(GameState& state) : state_(state), SMILE(smileBytes), BAR(barBytes) {}

    void run() {
        platform::Pc& pc = state_.pc;
        platform::Dos& dos = pc.dos();
        const SurfaceView screen = screenView(pc);
        BLASTCLS(screen, 0);
        LOADPAL(pc, state_.DIRECTORY + "data\\load.pal");
        FADEOUT(state_.kernel, 0, 0, 255, state_.RGBPAL, state_.PALMEM, "");
        // Loaded between the two fades, so the picture replaces the cleared screen while the
        // colours are faded out.
        loadImageToScreen(pc, state_.DIRECTORY + "pics\\load.pic");
        FADEIN(state_.kernel, 0, 0, 255, state_.RGBPAL, state_.PALMEM, "");

        BARX = barStartX;
        BARY = barRowSprites;
        dos.chdir(state_.DIRECTORY + "sprites");
        showSmiley(1);
        // Raised before bar.til loads: loadAndStep fills BAR first and then steps, so the first
        // piece is drawn from the picture just read.
        barFlag = "y";
        loadAndStep("bar.til", BAR);
        for (const Load& load : playerSprites(state_)) loadAndStep(load.first, load.second);
        // Calls loadImage directly, so these five files neither turn the colours nor lengthen the
        // bar. The sprite row therefore gets 1 + 29 + 1 = 31 pieces, at x 80 to 110.
        for (int k = 1; k <= 5; ++k)
            loadImage(pc, "npc" + std::to_string(k) + ".til", state_.NPCS[k]);
        loadAndStep("npc1b.til", state_.NPC1B);

        // Starts the second row at the left again. 73 tiles and 17 extra frames put 90 pieces
        // there, at x 80 to 169.
        BARX = barStartX;
        BARY = barRowTiles;
        dos.chdir(state_.DIRECTORY + "map");
        for (int n = 0; n <= 72; ++n) loadAndStep(tileFile(n), state_.TILES[n]);
        for (const Load& load : extraFrames(state_)) loadAndStep(load.first, load.second);
        // From here on progressStep only turns the colours.
        barFlag = "";

        // The smiley pictures are in the sprites folder, and the tile loads left the map folder
        // current.
        dos.chdir(state_.DIRECTORY + "sprites");
        for (int k = 1; k <= smileyFrames; ++k) {
            showSmiley(k);
            const int hold = k <= slowSmileyFrames ? 250 : 50;
            DELAY(state_.kernel, platform::checkInt16(state_.SPEED + hold));
            progressStep();
        }

        // The band goes down before the text, because FONT draws colour 0 as transparent and what
        // lies beneath shows through. The 25 characters start at x = 60.
        fillBox(screen, 11, 99, 306, 108, messageBandColour);
        CENTER(state_, "Ding.  Loading completed.", messageY);
        while (!pc.keyboard().poll()) progressStep();
    }

private:
    // Reuses SMILE for each frame and needs the sprites folder to be current. It takes no progress
    // step itself.
    void showSmiley(int k) {
        loadImage(state_.pc, "smiles" + std::to_string(k) + ".til", SMILE);
        putBlock(screenView(state_.pc), SMILE, smileyX, smileyY);
    }

    void loadAndStep(const std::string& file, std::span<std::uint8_t> array) {
        loadImage(state_.pc, file, array);
        progressStep();
    }

    // Rotates colours 112..254 five places down (entry 255 stays) and, while the bar flag is
    // up, puts the next bar piece.
    void progressStep() {
        platform::Pc& pc = state_.pc;
        for (int LOOPIT = 1; LOOPIT <= rotationsPerStep; ++LOOPIT) {
            std::int16_t r0 = 0, g0 = 0, b0 = 0;
            // The first colour is saved because the loop overwrites it at once. Going upwards,
            // each entry is read before it is replaced: after one pass 112 holds the old 113 and
            // 253 the old 254, and the saved colour then goes into 254.
            GET_PAL(pc, r0, g0, b0, firstCycledColour);
            for (int I = firstCycledColour; I <= lastCycledColour; ++I) {
                std::int16_t r = 0, g = 0, b = 0;
                GET_PAL(pc, r, g, b, static_cast<std::int16_t>(I + 1));
                WRITE_PAL(pc, r, g, b, static_cast<std::int16_t>(I));
            }
            WRITE_PAL(pc, r0, g0, b0, lastCycledColour);
        }
        if (barFlag == "y") {
            // Put before BARX moves, so the first piece of a row lands exactly on barStartX.
            putBlock(screenView(pc), BAR, platform::toInt16(BARX), platform::toInt16(BARY));
            BARX += 1;
        }
    }

    GameState& state_;
    std::vector<std::uint8_t> SMILE;
    std::vector<std::uint8_t> BAR;
    std::string barFlag;
    float BARX = 0, BARY = 0;
};

// Gives a buffer's memory back (a moved-from surface holds none).
void release(Surface& buffer) {
    // The local takes over the pixels and frees them when the function returns, leaving the buffer
    // with a null pointer.
    Surface released = std::move(buffer);
}

}  // namespace

void showLoadingScreen(GameState& state) {
    LoadingScreen(state).run();
}

void LOADDATA(GameState& state) {
    showLoadingScreen(state);
    // Between here and the assignments below held() is false for both buffers, so nothing run in
    // that time may take a view of them.
    release(state.BUFFER1);
    release(state.BUFFER2);
    RIPPLE(state.kernel);
    state.BUFFER1 = Surface();
    state.BUFFER2 = Surface();
}

}  // namespace game
