/*
 * Binds each output file to the palette, format and function that make its picture, in one fixed
 * list that callers read by reference.
 */
#include "assets/src/pictures/pictures.h"

namespace assets::pictures {

const std::vector<Entry>& table() {
    // Built on the first call and kept until the program ends, so references to it and its entries
    // stay valid.
    static const std::vector<Entry> entries{
        {"pics/load.pic", "load", Format::Screen, loadScreen, "pictures/load_screen.cpp"},
        {"pics/title.pic", "tavro", Format::Screen, titleScreen, "pictures/title.cpp"},
        {"pics/zorvan.pic", "tavro", Format::Screen, zorvanSplash, "pictures/splash.cpp"},
        {"pics/check.pic", "tavro", Format::Screen, checkFace, "pictures/logo_face.cpp"},
        {"pics/blink.pic", "tavro", Format::Block, blinkEyes, "pictures/logo_face.cpp"},
        {"pics/mouth.pic", "tavro", Format::Block, openMouth, "pictures/logo_face.cpp"},
        {"data/check.dat", "tavro", Format::Numbers, logoColours, "pictures/logo_colours.cpp"},
    };
    return entries;
}

}  // namespace assets::pictures
