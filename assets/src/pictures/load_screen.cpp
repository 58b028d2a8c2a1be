// pics/load.pic, drawn with data/load.pal: a magic portal whose spiral is painted in the cycling
// band 112..254, so that the loading screen's rotation of those entries makes it flow inwards.
// Everything in front of it keeps to 0..111 and 255, which do not cycle: the inn sign whose two
// grooves hold the progress bars (rows y 32 and 47 from x 80), the ribbon across the middle
// whose inside is already the message band's colour 35 at (11, 99)-(306, 108), and the stone
// ring of the portal whose eye holds the smiley badge at (144, 127)-(175, 170).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/src/pictures/art.h"
#include "assets/src/pictures/pictures.h"

namespace assets::pictures {

namespace {

constexpr int bandFirst = 112, bandLength = 143;
constexpr double eyeX = 160, eyeY = 148.5;  // the smiley's centre

// Inside the stone ring a vortex, a logarithmic spiral of three arms (entries follow the angle
// and the log of the distance, so it closes seamlessly round the eye); outside it broad rings
// of light round the portal. Rotating the band makes the vortex stream inwards and the rings
// spread outwards.
int bandEntry(double position, int x, int y) {
    position -= std::floor(position / bandLength) * bandLength;
    int step = static_cast<int>(position);
    if (position - step > draw::ditherThreshold(x, y)) ++step;
    return bandFirst + step % bandLength;
}

double eyeDistance(double x, double y) {
    return std::hypot(x - eyeX, (y - eyeY) * 1.15);
}

void portal(Image& image) {
    art::paint(image, 0, 0, 319, 199, [](int x, int y) {
        const double px = x + 0.5, py = y + 0.5;
        const double r = std::max(4.0, eyeDistance(px, py));
        if (r < 40) {
            const double angle = std::atan2((py - eyeY) * 1.15, px - eyeX);
            const double turns = 3 * angle / (2 * std::numbers::pi) + std::log(r) / std::log(1.8);
            return bandEntry(turns * bandLength, x, y);
        }
        // The rings lean a little with the angle, like the glow of a low sun.
        const double wave = 5 * std::sin(std::atan2(py - eyeY, px - eyeX) * 5);
        return bandEntry(-(r + wave) / 190 * bandLength, x, y);
    });
}

// Sparkles carried by the stream (white stays lit while the band turns).
void sparkles(Image& image) {
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int i = 0; i < 70; ++i) {
        const int x = static_cast<int>(next() % 320), y = static_cast<int>(next() % 170);
        const bool big = next() % 5 == 0;
        if (big)
            art::twinkle(image, x, y, 2, 255, 29);
        else
            image.set(x, y, next() % 2 ? 255 : 30);
    }
}

// Far hills and the town's roofs against the glow, dark, with a few lit windows.
void skyline(Image& image) {
    art::paint(image, 0, 140, 319, 199, [](int x, int y) {
        const double top = art::ridge(x, 170, 7, 0.6, 23);
        return y + 0.5 >= top ? draw::ramp(99, 98, (y + 0.5 - top) / 6, x, y) : -1;
    });
    const int roofs[][3] = {{52, 10, 9},  {64, 8, 7},   {80, 12, 11},
                            {228, 11, 8}, {242, 9, 10}, {256, 12, 7}};
    for (const auto& r : roofs) {
        const int x = r[0], w = r[1], h = r[2];
        const int ground = static_cast<int>(art::ridge(x + w / 2.0, 170, 7, 0.6, 23)) + 3;
        draw::fillRect(image, x, ground - h, w, h, 34);
        art::fillPolygon(image,
                         {{x - 1.0, ground - h + 0.5},
                          {x + w / 2.0, ground - h - w * 0.5},
                          {x + w + 1.0, ground - h + 0.5}},
                         32);
        draw::fillRect(image, x + 2, ground - h + 2, 2, 2, 12);
        if (w > 9) draw::fillRect(image, x + w - 4, ground - h + 2, 2, 2, 11);
    }
}

void hill(Image& image) {
    art::paint(image, 0, 150, 319, 199, [](int x, int y) {
        const double u = (x + 0.5 - 160) / 160;
        const double top = 179 + 14 * u * u - 3 * std::sin(x / 17.0);
        if (y + 0.5 < top) return -1;
        const double depth = (y + 0.5 - top) / 18;
        return static_cast<int>(draw::ramp(91, 86, depth + 0.15 * std::abs(u), x, y));
    });
    // Flowers in the grass.
    const int flowers[][3] = {{60, 190, 108},  {74, 186, 110},  {93, 192, 109},  {118, 189, 111},
                              {205, 190, 109}, {226, 186, 108}, {247, 193, 110}, {262, 188, 111},
                              {105, 196, 108}, {214, 196, 111}};
    for (const auto& f : flowers) {
        image.set(f[0], f[1], static_cast<std::uint8_t>(f[2]));
        image.set(f[0], f[1] + 1, 88);
    }
}

// The stone ring of the portal round its eye, standing in the grass.
void ring(Image& image) {
    constexpr double inner = 35, outer = 44;
    art::paint(image, 100, 95, 220, 199, [&](int x, int y) {
        const double dx = x + 0.5 - eyeX, dy = (y + 0.5 - eyeY) * 1.15;
        const double r = eyeDistance(x + 0.5, y + 0.5);
        if (r < inner || r > outer) return -1;
        // Lit on the upper left of the outer face and the lower right of the inner one.
        const double toward = (-dx * 0.6 - dy * 0.8) / r;
        const double across = (r - inner) / (outer - inner);
        const double tone =
            0.5 + 0.35 * toward * (across > 0.5 ? 1 : -1) - 0.25 * std::abs(across - 0.5);
        const double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
        const bool joint = std::fmod(angle + 360 + 7.5, 30) < 1.6;
        if (joint) return 18;
        return static_cast<int>(draw::ramp(19, 28, tone, x, y));
    });
    // Gold runes on the stones.
    for (int k = 0; k < 12; ++k) {
        const double a = (k * 30) * std::numbers::pi / 180;
        const int x = static_cast<int>(eyeX + 39.5 * std::cos(a));
        const int y = static_cast<int>(eyeY + 39.5 * std::sin(a) / 1.15);
        image.set(x, y, 6);
        image.set(x, y - 1, k % 2 ? 7 : 5);
        image.set(x + (k % 3) - 1, y + 1, 4);
    }
}

// Wood of horizontal planks with a grain that follows the rows.
int plank(int x, int y, int top) {
    const int row = (y - top) % 13;
    if (row == 0) return 77;
    const double grain = 0.5 + 0.3 * std::sin(x / 9.0 + y * 1.7) + 0.15 * std::sin(x / 3.1 + y);
    return draw::ramp(79, 83, grain - (row == 1 ? 0.3 : 0), x, y);
}

void groove(Image& image, int x0, int y0, int x1, int y1) {
    draw::fillRect(image, x0, y0, x1 - x0 + 1, y1 - y0 + 1, 32);
    draw::fillRect(image, x0 + 1, y0 + 1, x1 - x0 - 1, y1 - y0 - 1, 16);
    draw::fillRect(image, x0 + 1, y1 + 1, x1 - x0 + 1, 1, 84);  // the lit lower lip
    draw::fillRect(image, x1 + 1, y0 + 1, 1, y1 - y0 + 1, 84);
}

void icons(Image& image) {
    // A little person for the characters' row...
    draw::disc(image, 70.5, 33.5, 2.6, 47);
    draw::fillRect(image, 68, 31, 5, 1, 55);
    draw::fillRect(image, 67, 37, 7, 5, 190);
    draw::fillRect(image, 68, 37, 5, 1, 191);
    // ...and a tree for the world's.
    draw::fillRect(image, 70, 53, 2, 5, 78);
    art::ball(image, 70.8, 50, 4.5, 4.2, 99, 105);
}

void sign(Image& image) {
    // Post, beam and the iron curl that holds it.
    art::paint(image, 3, 6, 11, 199, [](int x, int y) {
        return static_cast<int>(draw::ramp(82, 77, (x - 3) / 8.0, x, y));
    });
    art::paint(image, 0, 10, 190, 16, [](int x, int y) {
        return static_cast<int>(draw::ramp(83, 77, (y - 10) / 6.0, x, y));
    });
    draw::fillRect(image, 0, 16, 191, 1, 32);
    draw::fillRect(image, 2, 4, 11, 3, 84);
    art::stroke(image, {10, 44}, {38, 15}, 1.6, 1.6, 78);
    art::stroke(image, {10, 43}, {37, 15}, 0.6, 0.6, 81);
    // Chains.
    for (const int cx : {76, 168})
        for (int y = 17; y < 26; ++y) {
            image.set(cx, y, y % 3 == 0 ? 27 : 21);
            if (y % 3 == 1) image.set(cx + 1, y, 19);
        }
    // The board.
    art::paint(image, 62, 25, 182, 62, [](int x, int y) {
        const bool corner = (x < 64 || x > 180) && (y < 27 || y > 60);
        if (corner) return -1;
        if (x < 64 || x > 180 || y < 27 || y > 60) return 76;
        return plank(x, y, 27);
    });
    for (const int cx : {66, 177})
        for (const int cy : {29, 58}) {
            image.set(cx, cy, 6);
            image.set(cx + 1, cy, 4);
            image.set(cx, cy + 1, 3);
        }
    groove(image, 78, 30, 113, 43);
    groove(image, 78, 45, 172, 58);
    icons(image);
}

void ribbon(Image& image) {
    // The folded tails behind the band, then the band, whose inside is the message colour.
    for (const int side : {-1, 1}) {
        const double outer = side < 0 ? 0 : 319, inner = side < 0 ? 16 : 303;
        const std::vector<art::Point> tail{
            {outer, 101}, {inner, 101}, {inner, 117}, {outer, 117}, {outer + side * -5.0, 109}};
        art::fillPolygon(image, tail, 33);
        for (double y : {101.0, 116.0}) {
            const int row = static_cast<int>(y);
            for (int x = static_cast<int>(std::min(outer, inner)); x <= std::max(outer, inner); ++x)
                image.set(x, row, 3);
        }
        const std::vector<art::Point> fold{
            {inner, 111}, {side < 0 ? 11.0 : 308.0, 111}, {inner, 117}};
        art::fillPolygon(image, fold, 32);
    }
    draw::fillRect(image, 9, 96, 300, 16, 32);
    draw::fillRect(image, 10, 97, 298, 2, 6);
    draw::fillRect(image, 10, 97, 298, 1, 7);
    draw::fillRect(image, 10, 109, 298, 2, 4);
    draw::fillRect(image, 10, 110, 298, 1, 3);
    draw::fillRect(image, 11, 99, 296, 10, 35);
}

}  // namespace

Image loadScreen(const Build&, const Palette&) {
    Image image(screenWidth, screenHeight);
    portal(image);
    sparkles(image);
    skyline(image);
    art::drawTree(image, 34, 192, 78, 1);
    art::drawTree(image, 292, 190, 84, 3);
    hill(image);
    ring(image);
    sign(image);
    ribbon(image);
    return image;
}

}  // namespace assets::pictures
