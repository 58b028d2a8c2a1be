// Drawing for pictures made by code (assets/src/pictures): shapes in one palette index, and
// gradients along a palette ramp, ordered-dithered so that they show no bands.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "assets/compiler/image.h"
#include "assets/compiler/palette.h"

namespace assets::draw {

void fillRect(Image& image, int x, int y, int w, int h, std::uint8_t index);
// Every pixel whose centre lies inside the ellipse (cx, cy, rx, ry).
void ellipse(Image& image, double cx, double cy, double rx, double ry, std::uint8_t index);
inline void disc(Image& image, double cx, double cy, double r, std::uint8_t index) {
    ellipse(image, cx, cy, r, r, index);
}
void line(Image& image, int x0, int y0, int x1, int y1, std::uint8_t index);

// The 4 x 4 ordered-dither threshold at (x, y), in (0, 1).
double ditherThreshold(int x, int y);
// The entry at fraction t (0..1) of the ramp first..last (either may be the larger), dithered
// between neighbouring entries at (x, y).
std::uint8_t ramp(int first, int last, double t, int x, int y);

// The same along any sequence of entries, for gradients that cross ramps.
std::uint8_t along(std::initializer_list<std::uint8_t> entries, double t, int x, int y);

// The entry of first..last nearest to `colour`.
std::uint8_t nearest(const Palette& palette, Rgb colour, int first = 1, int last = 255);

}  // namespace assets::draw
