// pics/zorvan.pic, the splash before the intro: the god zorvan in a burst of magic light,
// holding up a scroll with his name, and "PRESENTS" in the game's font below it.
#include <cmath>
#include <numbers>

#include "assets/compiler/font_kind.h"
#include "assets/src/pictures/art.h"
#include "assets/src/pictures/pictures.h"
#include "assets/src/pictures/zorvan.h"

namespace assets::pictures {

namespace {

constexpr double headX = 160, headY = 64, headScale = 0.8;

// Rays of golden light from behind his head, fading into the night at the edges.
void burst(Image& image) {
    art::paint(image, 0, 0, 319, 199, [](int x, int y) {
        const double dx = x + 0.5 - headX, dy = y + 0.5 - headY;
        const double r = std::hypot(dx, dy * 1.2);
        const double angle = std::atan2(dy, dx);
        const bool ray = std::sin(angle * 14 + r * 0.01) > 0.25;
        const double glow = std::exp(-r / (ray ? 150.0 : 85.0));
        return static_cast<int>(
            draw::along({250, 34, 231, 232, 233, 234, 235, 236}, glow * 1.1, x, y));
    });
    unsigned seed = 99;
    for (int i = 0; i < 50; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 320);
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % 200);
        if (std::hypot(x - headX, y - headY) > 90) image.set(x, y, i % 3 ? 244 : 255);
    }
}

void robe(Image& image) {
    const std::vector<art::Point> outline{{60, 200},  {78, 140},  {104, 112}, {140, 101},
                                          {180, 101}, {216, 112}, {242, 140}, {260, 200}};
    art::cushion(
        image, 50, 95, 270, 199,
        [&](double x, double y) {
            double best = 1e9;
            for (std::size_t i = 0; i + 1 < outline.size(); ++i)
                best = std::min(best, art::strokeDistance(outline[i], outline[i + 1], 0, 0, x, y));
            return art::insidePolygon(outline, x, y) ? -best : best;
        },
        176, 182, 32, 20);
}

// The scroll: parchment between two rods, with the name in purple ink.
void scroll(Image& image, const Build& build) {
    constexpr int left = 38, right = 282, top = 116, bottom = 162;
    art::paint(image, left, top, right, bottom, [](int x, int y) {
        // A gentle wave along the scroll, lit from the upper left.
        const double wave = std::sin((x - left) / 26.0);
        const double tone = 0.62 + 0.25 * wave - 0.25 * (y - top) / double(bottom - top);
        if (y == top || y == bottom) return 32;
        return static_cast<int>(draw::ramp(217, 222, tone, x, y));
    });
    for (const int rx : {left - 6, right - 3}) {
        art::paint(image, rx, top - 8, rx + 8, bottom + 8, [&](int x, int y) {
            if (x == rx || x == rx + 8) return 32;
            return static_cast<int>(draw::ramp(212, 215, 1.0 - (x - rx) / 8.0, x, y));
        });
        art::ball(image, rx + 4.5, top - 10, 4.2, 3.6, 2, 7);
        art::ball(image, rx + 4.5, bottom + 10, 4.2, 3.6, 2, 7);
    }
    art::LetterStyle ink;
    ink.dark = 175;
    ink.light = 180;
    ink.highlight = 182;
    ink.outline = 34;
    ink.shadow = 218;
    ink.shadowOffset = 2;
    art::drawLettering(image, "ZORVAN", 160, 124, 30, ink);
    const std::string presents = "PRESENTS";
    drawText(image, build, presents, centredX(presents), 178);
}

// The arms reach out behind the scroll; the hands grip its rods from the outside.
void sleeves(Image& image) {
    zorvan::drawSleeve(image, 104, 132, 30, 142, 24);
    zorvan::drawSleeve(image, 216, 132, 290, 142, 24);
}

void hands(Image& image) {
    zorvan::drawHand(image, 24, 142, 0.72, 0, false);
    zorvan::drawHand(image, 296, 142, 0.72, std::numbers::pi, true);
}

}  // namespace

Image zorvanSplash(const Build& build, const Palette&) {
    Image image(screenWidth, screenHeight);
    burst(image);
    robe(image);
    zorvan::Head head;
    head.cx = headX;
    head.cy = headY;
    head.scale = headScale;
    head.look = 0;
    zorvan::drawHead(image, head);
    sleeves(image);
    scroll(image, build);
    hands(image);
    return image;
}

}  // namespace assets::pictures
