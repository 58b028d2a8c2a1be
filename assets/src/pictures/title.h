// The title picture's world, also the last scenes of the intro: the sky at sunset over a lake,
// the town on its two hills, and the game's name. The intro draws it as it forms.
#pragma once

#include "assets/compiler/image.h"

namespace assets::pictures::title {

struct World {
    double sunDrop = 0;   // pixels the sun still lies below where it sets
    double landDrop = 0;  // pixels the hills still lie below their place
    double houses = 1e9;  // how many houses stand, in order; a fraction is one rising
    double trees = 1;     // how far the trees have grown (0..1)
    bool stars = true;
};

inline constexpr int houseCount = 12;  // the god's tower and eleven houses

void drawWorld(Image& image, const World& world);

// The name, its flourish and glints: all in 251..255. `letters` of the five are drawn.
void drawName(Image& image, int letters = 5);

}  // namespace assets::pictures::title
