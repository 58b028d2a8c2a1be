// The intro animation (fmv/zorvan.fli): zorvan makes the world. Out of the dark a spark grows
// into a glowing orb, the god's hands come out of the night and cup it, spread apart - and in
// a flash of light there are sky and water; the hills rise, the sun comes up, the houses and
// the god's tower grow out of the ground, and the game's name blazes into the sky. It ends on
// the title picture's scene, so the title menu follows on from it.
#pragma once

#include <array>
#include <vector>

#include "assets/compiler/image.h"
#include "assets/compiler/palette.h"

namespace assets::pictures::intro {

// The game plays it with "-t60" (60 ticks a frame); the header says about the same: 4/70 s.
inline constexpr int frameCount = 150;
inline constexpr int speed = 4;

struct Frame {
    Image picture;                 // 320 x 200
    std::array<Rgb, 256> colours;  // 6-bit levels
};

// The frames, in the colours of the game palette `tavro` (faded and flashed where the story
// asks for it).
std::vector<Frame> frames(const Palette& tavro);

}  // namespace assets::pictures::intro
