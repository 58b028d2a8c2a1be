// Mock-ups of the screens the data is seen on, put together from what this run compiled: the
// loading screen, the title menu and a dialogue box, laid out as the game lays them out. A
// picture that no source made yet is left out (black, or a band of the palette's ramps).
#include <algorithm>
#include <cctype>

#include "assets/compiler/draw.h"
#include "assets/compiler/font_kind.h"
#include "assets/compiler/kinds.h"

namespace assets {

namespace {

// Returns a copy, so callers can draw on it without changing the compiled picture. A picture of
// another width is treated like a missing one; the height is not compared.
Image screenOr(const Build& build, const std::string& path) {
    if (const Image* picture = build.image(path); picture && picture->width == screenWidth)
        return *picture;
    return Image(screenWidth, screenHeight, 0);
}

void outline(Image& image, int x0, int y0, int x1, int y1, std::uint8_t index) {
    draw::line(image, x0, y0, x1, y0, index);
    draw::line(image, x0, y1, x1, y1, index);
    draw::line(image, x0, y0, x0, y1, index);
    draw::line(image, x1, y0, x1, y1, index);
}

// The dialogue box's shade: the entry of the blue ramp that stands for a blue level.
std::uint8_t blueShade(int blue) {
    // The ramp runs downwards, one entry for five blue levels: 6 gives 157 and 63 gives 146.
    // Palette levels end at 63, so they stay within 146..158.
    if (blue <= 5) return 158;
    if (blue >= 65) return 0;
    return static_cast<std::uint8_t>(158 - (blue - 1) / 5);
}

// Both corners are included. The pixel's old index is looked up before it is overwritten, so
// shading the same area twice would look up the shade's own blue; the two areas of the dialogue
// box do not overlap.
void shade(Image& image, const Palette& palette, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            image.at(x, y) = blueShade(palette.entries[image.at(x, y)].b);
}

// Draws from back to front: background, bar, smiley, message band, text. Missing bar or smiley
// pictures are skipped.
Image loadingScreen(const Build& build, int smileyFrame) {
    Image screen = screenOr(build, "pics/load.pic");
    if (!build.image("pics/load.pic"))  // the cycling band, so the mock-up shows its colours
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                // Half of the horizontal distance plus twice the vertical one gives diamonds round
                // (160, 100). The centre gets 112 and (0, 100) gets 112 + 80 = 192; the remainder
                // keeps the result within 112..254, the entries of the loop.
                const int d = (std::abs(x - 160) + std::abs(y - 100) * 2) / 2;
                screen.at(x, y) = static_cast<std::uint8_t>(112 + d % 143);
            }
    if (const Image* bar = build.image("sprites/bar.til")) {
        // The bar picture is stamped at successive x positions to build up its length; the upper
        // bar stops at 110, the lower one at 169.
        for (int x = 80; x <= 110; ++x) screen.put(*bar, x, 32);
        for (int x = 80; x <= 169; ++x) screen.put(*bar, x, 47);
    }
    if (const Image* smiley = build.image("sprites/smiles" + std::to_string(smileyFrame) + ".til"))
        screen.put(*smiley, 144, 127);
    // The band must be filled before the text is drawn, or it would cover it.
    draw::fillRect(screen, 11, 99, 296, 10, 35);
    const std::string done = "Ding.  Loading completed.";
    drawText(screen, build, done, centredX(done), 100);
    return screen;
}

// The choice counts from 1 to 4 and indexes the position tables directly, so other values would
// read outside them.
Image titleScreen(const Build& build, int choice, bool pressed) {
    Image screen = screenOr(build, "pics/title.pic");
    const char* items[] = {"Start Game", "Load Game", "About", "Quit"};
    const int textY[] = {130, 145, 160, 175};
    const int left[] = {97, 101, 115, 119};
    const int right[] = {204, 200, 185, 180};
    for (int i = 0; i < 4; ++i) drawText(screen, build, items[i], centredX(items[i]), textY[i]);
    const Image* l = build.image(pressed ? "sprites/pointl2.til" : "sprites/pointl.til");
    const Image* r = build.image(pressed ? "sprites/pointr2.til" : "sprites/pointr.til");
    // The pointers sit five pixels above the text's y. Choice 3 puts the left one at (115, 155)
    // and the right one at (185, 155).
    if (l) screen.put(*l, left[choice - 1], textY[choice - 1] - 5, 0);
    if (r) screen.put(*r, right[choice - 1], textY[choice - 1] - 5, 0);
    return screen;
}

// Bands of every colour of the palette, for a scene behind the panel when no picture exists.
Image rampBands() {
    Image screen(screenWidth, screenHeight);
    // The index grows by 1 every 20 pixels across and by 16 every 12 pixels down: (40, 24) gives 2
    // * 16 + 2 = 34. From y = 192 on it passes 255 and the cast wraps it back to 0.
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            screen.at(x, y) = static_cast<std::uint8_t>((y / 12) * 16 + x / 20);
    return screen;
}

// The speaker's name serves twice: as given it forms the portrait's path, and in capitals it is
// the text on the name plate.
Image dialogueBox(const Build& build, const Palette& palette, const std::string& speaker,
                  const std::string& text) {
    Image screen =
        build.image("pics/zorvan.pic") ? screenOr(build, "pics/zorvan.pic") : rampBands();
    // Shading comes first because it works on the scene's own colours. The frames then go just
    // outside the shaded areas, and the text on top of them.
    shade(screen, palette, 5, 139, 315, 179);
    shade(screen, palette, 72, 123, 157, 132);
    const int inner[] = {21, 26, 31};
    // Three one-pixel outlines, each a pixel further out than the one before, make up the frame.
    for (int i = 0; i < 3; ++i)
        outline(screen, 4 - i, 138 - i, 316 + i, 180 + i, static_cast<std::uint8_t>(inner[i]));
    const int plate[] = {21, 25, 31};
    for (int i = 0; i < 3; ++i) {
        outline(screen, 71 - i, 122 - i, 158 + i, 133 + i, static_cast<std::uint8_t>(plate[i]));
        // The frame for the portrait, whose top left corner at (5, 72) lies just inside the
        // innermost outline.
        outline(screen, 4 - i, 71 - i, 66 + i, 133 + i, static_cast<std::uint8_t>(plate[i]));
    }
    std::string upper = speaker;
    // The cast to unsigned char is needed because toupper is undefined for negative character
    // values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    drawText(screen, build, upper, 73, 124);
    if (const Image* portrait = build.image("pics/" + speaker + "1.pic"))
        screen.put(*portrait, 5, 72);
    int x = 6, y = 140;
    // Characters are drawn singly in steps of 8 pixels. The 38th stands at x = 302; the next would
    // be at 310, past 305, so it starts a new line, even in the middle of a word. Four lines, at y
    // 140 to 170, fit above the frame.
    for (char c : text) {
        drawText(screen, build, std::string(1, c), x, y);
        x += 8;
        if (x > 305) {
            x = 6;
            y += 10;
        }
    }
    return screen;
}

}  // namespace

// Works from the palettes and images already in the build, so it must run after they are compiled.
// A missing palette drops its sections, but the sheet is still written.
void compilePreviews(Build& build) {
    const Palette* tavro = build.palette("tavro");
    const Palette* load = build.palette("load");
    ContactSheet sheet("Screens as the game composes them from this data (x2)");
    if (load) {
        sheet.section("loading screen (data/load.pal): while loading, and when done");
        sheet.add(loadingScreen(build, 1), *load, "smiles1, bar", 2, Backdrop::Opaque);
        sheet.add(loadingScreen(build, 23), *load, "smiles23, completed", 2, Backdrop::Opaque);
    }
    if (tavro) {
        sheet.section("title menu (tavro.pal)");
        sheet.add(titleScreen(build, 1, false), *tavro, "Start Game selected", 2, Backdrop::Opaque);
        sheet.add(titleScreen(build, 3, true), *tavro, "About pressed", 2, Backdrop::Opaque);
        sheet.section("dialogue box (tavro.pal)");
        // The spacing of this text is fitted to lines of 38 characters: "that" fills the first
        // line to its end, so 'space' follows without a blank, and the four blanks after
        // "started." fill up the third.
        sheet.add(dialogueBox(build, *tavro, "zorvan",
                              "Before you start, you should know that'space' is the action button "
                              "and 'esc'quits.  "
                              "talk to me to get started.    try sleeping or the fireplace. "),
                  *tavro, "greeting", 2, Backdrop::Opaque);
    }
    build.writeSheet("previews", sheet);
}

}  // namespace assets
