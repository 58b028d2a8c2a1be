/*
 * Runs the title menu as a key loop around a Menu object that holds the pointer pictures and the
 * current choice. BUFFER2 keeps the finished picture without pointers, and BUFFER1 is where each
 * new frame is put together before it goes to the screen. Moving the choice or pressing an item
 * redraws from those two, so start must have filled BUFFER2 first. Leaving is by return for the
 * game or by an exception for quitting.
 */
#include "game/interaction/menu.h"

#include <array>
#include <cctype>
#include <string>

#include "game/core/timing.h"
#include "game/graphics/blit.h"
#include "game/graphics/drawing.h"
#include "game/graphics/image_file.h"
#include "game/interaction/font.h"
#include "game/palette/fades.h"
#include "game/palette/palette_store.h"

namespace game {

namespace {

constexpr std::size_t pointerBytes = 684;  // 171 cells of 32 bits

// textY is the top of the caption and FINGY the top of both pointers; XL and XR are the left edges
// of the left and right pointer.
struct Item {
    const char* text;
    int textY;
    std::int16_t FINGY;
    std::int16_t XL;
    std::int16_t XR;
};
// The order is fixed: CHOICE counts these from 1, and MENU tests the numbers 1, 3 and 4 directly.
constexpr std::array<Item, 4> items = {{
    {"Start Game", 130, 125, 97, 204},
    {"Load Game", 145, 140, 101, 200},
    {"About", 160, 155, 115, 185},
    {"Quit", 175, 170, 119, 180},
}};

struct Menu {
    explicit Menu(GameState& s) : state(s) {}

    GameState& state;
    BlockStorage<pointerBytes> ARROWL1{}, ARROWL2{}, ARROWR1{}, ARROWR2{};
    float CHOICE = 1;
    std::string FADE;

    // CHOICE must stay within 1 to 4, as the index is not checked; 4 gives items[3], "Quit".
    const Item& item() const { return items[static_cast<std::size_t>(CHOICE) - 1]; }

    void loadPointers() {
        platform::Pc& pc = state.pc;
        pc.dos().chdir(state.DIRECTORY + "sprites");
        loadImage(pc, "pointl.til", ARROWL1);
        loadImage(pc, "pointl2.til", ARROWL2);
        loadImage(pc, "pointr.til", ARROWR1);
        loadImage(pc, "pointr2.til", ARROWR2);
    }

    void drawPointers(bool pressed) {
        // Starting from the pointer-free copy wipes the pointers from their old place. The screen
        // is written once, with the frame complete.
        BLASTCOPY(state.BUFFER2, state.BUFFER1);
        const Item& at = item();
        BLASTPUT(state.BUFFER1, pressed ? ARROWL2 : ARROWL1, at.XL, at.FINGY, 0);
        BLASTPUT(state.BUFFER1, pressed ? ARROWR2 : ARROWR1, at.XR, at.FINGY, 0);
        BLASTCOPY(state.BUFFER1, screenView(state.pc));
    }

    void titlePicture() {
        state.pc.dos().chdir(state.DIRECTORY + "pics");
        loadImageToScreen(state.pc, "title.pic");
    }

    // The menu start, also after the About wipe.
    void start() {
        CHOICE = 1;
        FADEOUT(state.kernel, 0, 0, 250, state.RGBPAL, state.PALMEM, "n");
        titlePicture();
        // CENTER draws on the screen itself, so the captions must follow the picture, which would
        // cover them.
        for (const Item& it : items) CENTER(state, it.text, static_cast<float>(it.textY));
        BLASTCOPY(screenView(state.pc), state.BUFFER1);
        // Taken with the captions but before any pointer is drawn; a pointer caught in this copy
        // would reappear in every later frame.
        BLASTCOPY(screenView(state.pc), state.BUFFER2);
        drawPointers(false);
        FADEIN(state.kernel, 0, 0, 250, state.RGBPAL, state.PALMEM, "n");
    }

    void tint(const char* colour) {
        // One tint per MENU call: FADE stays "y" through a palette reload and the return from
        // About.
        if (FADE == "y") return;
        BLEACH(state.kernel, colour);
        FADE = "y";
    }

    void press() {
        drawPointers(true);
        DELAY(state.kernel, 500);
        drawPointers(false);
    }

    // Even rows first, then odd, each line in colour 0 with DELAY 5 after it.
    void aboutWipe() {
        for (int first : {0, 1}) {
            // Draws 101 even lines, 0 to 200, then 100 odd ones, 1 to 199.
            for (int y = first; y <= 200; y += 2) {
                drawLine(screenView(state.pc), 0, y, 320, y, 0);
                DELAY(state.kernel, 5);
            }
        }
        DELAY(state.kernel, 1000);
    }

    void startGame() {
        // Loading the picture again removes the captions and pointers, so it fades out bare.
        titlePicture();
        FADEOUT(state.kernel, 0, 0, 255, state.RGBPAL, state.PALMEM, "");
    }

    [[noreturn]] void quit() {
        // The program ends at once; the terminal and window are left in text mode.
        state.pc.video().setMode(0x03);
        throw platform::ProgramExit{0};
    }
};

}  // namespace

void MENU(GameState& state) {
    state.pc.video().setMode(0x13);
    Menu menu{state};
    menu.loadPointers();
    LOADPAL(state.pc, state.DIRECTORY + "TAVRO.PAL");
    menu.start();
    for (;;) {
        const platform::BiosKey key = state.pc.keyboard().waitKey();
        // An ASCII code of 0 marks a key such as an arrow, which only its scan code identifies.
        // Other keys are upper-cased so that 'w' and 'W' act alike.
        const int c = key.ascii == 0 ? 0 : std::toupper(key.ascii);
        switch (c) {
            case 'W':
                menu.tint("gray");
                break;
            case 'P':
                menu.tint("purple");
                break;
            case 'Y':
                menu.tint("yellow");
                break;
            case 'R':
                menu.tint("red");
                break;
            case 'G':
                menu.tint("green");
                break;
            case 'B':
                menu.tint("blue");
                break;
            case 'X':
                LOADPAL(state.pc, state.DIRECTORY + "tavro.pal");
                break;
            case ' ':
            case 13:
                menu.press();
                if (menu.CHOICE == 1) {
                    menu.startGame();
                    return;
                }
                if (menu.CHOICE == 3) {
                    // start sets CHOICE back to 1, so the test for 4 below fails and the loop goes
                    // on.
                    menu.aboutWipe();
                    menu.start();
                }
                if (menu.CHOICE == 4) menu.quit();
                break;
            case 0:
                // Scan codes 0x48 and 0x50 are the up and down arrows. The choice wraps round: up
                // from 1 gives 0 and so 4, down from 4 gives 5 and so 1.
                if (key.scan == 0x48) {
                    menu.CHOICE = menu.CHOICE - 1 < 1 ? 4 : menu.CHOICE - 1;
                    menu.drawPointers(false);
                } else if (key.scan == 0x50) {
                    menu.CHOICE = menu.CHOICE + 1 > 4 ? 1 : menu.CHOICE + 1;
                    menu.drawPointers(false);
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace game
