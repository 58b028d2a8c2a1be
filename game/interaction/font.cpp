/*
 * Turns text into glyph pictures and puts them on the screen one by one. Each glyph passes through
 * the shared LETTER buffer, so its previous contents are lost. CENTER only works out a starting x
 * and leaves the drawing to FONT.
 */
#include "game/interaction/font.h"

#include "game/core/state.h"
#include "game/graphics/blit.h"
#include "game/interaction/kept_images.h"
#include "platform/dos/numbers.h"

namespace game {

std::string glyphFile(char character) {
    const char c = upperCase(std::string_view(&character, 1))[0];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string(1, c) + ".fnt";
    switch (c) {
        case '.':
            return "period.fnt";
        case ',':
            return "comma.fnt";
        case '\'':
            return "apos.fnt";
        case '!':
            return "exc.fnt";
        case '?':
            return "ques.fnt";
        default:
            return "";
    }
}

void FONT(GameState& state, std::string_view TEXT, float X, float Y) {
    // Comes before the loop because loadKeptImage looks names up in the current folder.
    state.pc.dos().chdir(state.DIRECTORY + "font");
    const std::string text = upperCase(TEXT);
    std::int16_t FONTX = platform::toInt16(X);
    const std::int16_t FONTY = platform::toInt16(Y);
    for (const char c : text) {
        const std::string file = glyphFile(c);
        if (!file.empty()) {
            loadKeptImage(state, file, state.LETTER);
            BLASTPUT(screenView(state.pc), state.LETTER, FONTX, FONTY, 0);
        }
        FONTX = platform::checkInt16(FONTX + glyphAdvance);
    }
}

void CENTER(GameState& state, std::string_view TEXT, float Y) {
    const std::int16_t width = platform::checkInt16(static_cast<std::int64_t>(glyphAdvance) *
                                                    static_cast<std::int64_t>(TEXT.size()));
    // The extra half cancels out in FONT's rounding: 10 characters are 80 wide, giving 119.5,
    // which rounds to the even 120.
    const float x = static_cast<float>(320 / 2) - (static_cast<float>(width) / 2 + 0.5f);
    FONT(state, TEXT, x, Y);
}

}  // namespace game
