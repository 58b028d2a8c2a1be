// Pictures drawn by code. Each entry of the table names its output file, the palette it is
// drawn in and the function that draws it; the compiler checks and writes the result and puts
// it on the pictures contact sheet. Entries run in table order, so a picture may use what an
// earlier one made (build.image("pics/check.pic")).
#pragma once

#include <vector>

#include "assets/compiler/build.h"
#include "assets/compiler/draw.h"

namespace assets::pictures {

enum class Format {
    Screen,   // a full-screen image file for A000h:0 (320 x 200)
    Block,    // an image file of one sprite block, checked against its array (limits.h)
    Numbers,  // the pixels as text numbers (data/check.dat, 163 x 112)
};

struct Entry {
    const char* output;   // in the game folder: "pics/title.pic"
    const char* palette;  // the palette it is drawn in: "tavro" or "load"
    Format format;
    Image (*draw)(const Build& build, const Palette& palette);
    const char* source;  // below assets/src, for messages: "pictures/logo_colours.cpp"
};

const std::vector<Entry>& table();

Image loadScreen(const Build& build, const Palette& palette);    // pics/load.pic
Image titleScreen(const Build& build, const Palette& palette);   // pics/title.pic
Image zorvanSplash(const Build& build, const Palette& palette);  // pics/zorvan.pic
Image checkFace(const Build& build, const Palette& palette);     // pics/check.pic
Image blinkEyes(const Build& build, const Palette& palette);     // pics/blink.pic
Image openMouth(const Build& build, const Palette& palette);     // pics/mouth.pic
Image logoColours(const Build& build, const Palette& palette);   // data/check.dat

}  // namespace assets::pictures
