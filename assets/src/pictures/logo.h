// The logo scene as one composition: zorvan's face on the left of a red stage curtain, and on
// the right an easel whose canvas the scene paints from data/check.dat.
//
// The scene paints check.dat's 163 x 112 colours over x 158..320 of rows 59..170, every
// colour smeared from its row down to the bottom of the screen, so in the end state rows
// 171..199 of x 158..319 repeat row 170. The composition keeps to that: below the canvas there
// is only the curtain, whose folds do not change from row to row, and the easel's upright legs.
#pragma once

#include "assets/compiler/image.h"
#include "assets/src/pictures/zorvan.h"

namespace assets::pictures::logo {

// Where the game captures and puts the face's parts (both corners included).
inline constexpr int eyesLeft = 78, eyesTop = 37, eyesRight = 143, eyesBottom = 56;
inline constexpr int mouthLeft = 97, mouthTop = 64, mouthRight = 125, mouthBottom = 85;
inline constexpr int blinkX = 76, blinkY = 37, blinkWidth = 70, blinkHeight = 22;
inline constexpr int openX = 95, openY = 64, openWidth = 33, openHeight = 24;
// The part check.dat paints.
inline constexpr int paintLeft = 158, paintTop = 59, paintRight = 320, paintBottom = 170;

// The whole screen with the face in the given state; `painted` puts the picture on the canvas
// (the end state of the scene), otherwise the canvas is bare.
Image scene(zorvan::Eyes eyes, zorvan::Mouth mouth, bool painted);

}  // namespace assets::pictures::logo
