// Whole-screen effects: the ripple that waves the picture sideways while it fades to black,
// and the shake that makes it jump through the CRTC's row-scan registers.
#pragma once

#include "game/core/kernel.h"

namespace game {

// The ripple's wave: II the speed (how far the phase moves per row), EI the phase, D 'r' while
// the speed rises and 'l' while it falls.
struct RippleWave {
    float II = 0;
    float EI = 0;
    char D = 'r';
};

// Advances the wave by one row: the speed moves 0.01 in its direction and is added to the
// phase; above 0.3 the speed turns to falling, and below 0.01 the wave starts over at rest.
void advanceRipple(RippleWave& wave);

// The column at which row SV is drawn for phase EI: |((SV + EI) rounded) mod 10 - 5| + 2,
// a value from 2 to 7.
int rippleColumn(int SV, float EI);

// Waves rows 8..199 (columns 5..314) of the screen sideways for 2 x 16 sweeps, one row per
// DELAY 1, taking the colour table one level toward black every 80 rows with one FADEOUT step
// on the kernel's own RGBPAL/PALMEM pair. The colour table ends black.
void RIPPLE(Kernel& kernel);

// Makes the picture jump for DURATION steps of DELAY 1: the maximum scan line register is set
// to 1, the preset row scan register takes the low 8 bits of each step's number, and is 0
// again at the end.
void SHAKE(Kernel& kernel, float DURATION);

}  // namespace game
