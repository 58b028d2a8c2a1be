// data/check.dat: the colours the logo scene paints beside the face, column by column from the
// top, each colour smeared down to the bottom of the screen. They are the right-hand part of
// the scene's end state: the curtain, the easel and the finished picture on its canvas.
#include "assets/src/pictures/logo.h"
#include "assets/src/pictures/pictures.h"

namespace assets::pictures {

Image logoColours(const Build&, const Palette&) {
    const Image end = logo::scene(zorvan::Eyes::Open, zorvan::Mouth::Closed, true);
    // Column 320 lies off the screen: its numbers are read but never drawn.
    Image colours(logo::paintRight - logo::paintLeft + 1, logo::paintBottom - logo::paintTop + 1);
    for (int y = 0; y < colours.height; ++y)
        for (int x = 0; x + logo::paintLeft < screenWidth; ++x)
            colours.at(x, y) = end.at(x + logo::paintLeft, y + logo::paintTop);
    return colours;
}

}  // namespace assets::pictures
