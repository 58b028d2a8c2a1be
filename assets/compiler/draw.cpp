/*
 * Sets pixels of one palette index in an Image and picks indices for gradients. The shapes go
 * through Image::set, so parts outside the picture are dropped. ramp() turns a fraction into an
 * entry and uses ditherThreshold() to choose between neighbours; along() reuses it on positions in
 * a list.
 */
#include "assets/compiler/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace assets::draw {

void fillRect(Image& image, int x, int y, int w, int h, std::uint8_t index) {
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) image.set(col, row, index);
}

void ellipse(Image& image, double cx, double cy, double rx, double ry, std::uint8_t index) {
    if (rx <= 0 || ry <= 0) return;
    for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry));
         ++y)
        for (int x = static_cast<int>(std::floor(cx - rx));
             x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
            // Adding 0.5 tests the pixel's centre: a disc of radius 1 at (1, 1) gets the four
            // pixels 0..1, since the centre of pixel 2 lies 1.5 away.
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) image.set(x, y, index);
        }
}

void line(Image& image, int x0, int y0, int x1, int y1, std::uint8_t index) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Integer error of Bresenham's line; both tests below may pass in one turn, giving a diagonal
    // step. From (0, 0) to (2, 1) it sets (0, 0), (1, 1), (2, 1).
    int error = dx + dy;
    while (true) {
        image.set(x0, y0, index);
        if (x0 == x1 && y0 == y1) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

double ditherThreshold(int x, int y) {
    static constexpr int bayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (bayer[y & 3][x & 3] + 0.5) / 16.0;
}

std::uint8_t ramp(int first, int last, double t, int x, int y) {
    t = std::clamp(t, 0.0, 1.0);
    const double position = t * std::abs(last - first);
    int step = static_cast<int>(std::floor(position));
    // ramp(10, 14, 0.6, x, y) has position 2.4: at (0, 0) the threshold 0.03 lifts it to entry 13,
    // at (1, 0) 0.53 leaves it at 12.
    if (position - step > ditherThreshold(x, y)) ++step;
    step = std::min(step, std::abs(last - first));
    return static_cast<std::uint8_t>(last >= first ? first + step : first - step);
}

std::uint8_t along(std::initializer_list<std::uint8_t> entries, double t, int x, int y) {
    const int last = static_cast<int>(entries.size()) - 1;
    return entries.begin()[ramp(0, last, t, x, y)];
}

std::uint8_t nearest(const Palette& palette, Rgb colour, int first, int last) {
    int best = first;
    long bestDistance = -1;
    for (int i = first; i <= last; ++i) {
        const Rgb& e = palette.entries[i];
        const long dr = e.r - colour.r, dg = e.g - colour.g, db = e.b - colour.b;
        const long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // The strict < keeps the lowest index on a tie.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace assets::draw
