// pics/title.pic: the game's name in big gold capitals over the town at sunset. The name, its
// flourish and the sparkles use only 251..255, the entries that stay lit while the menu fades
// 0..250, so the name glows on alone in the dark. The four items and the pointers (y 125..190
// round x 95..225) sit on a pane of dark blue glass through which the scene shows faintly.
#include <algorithm>
#include <cmath>
#include <string>

#include "assets/src/pictures/art.h"
#include "assets/src/pictures/pictures.h"
#include "assets/src/pictures/title.h"

namespace assets::pictures {

namespace title {

namespace {

constexpr int horizon = 112;

void sky(Image& image, const World& world) {
    art::paint(image, 0, 0, 319, horizon + 10, [](int x, int y) {
        const double t = (y + 0.5) / horizon;
        return static_cast<int>(draw::along({223, 224, 225, 240, 241, 232, 233, 234, 235, 236, 237},
                                            t * t * 0.5 + t * 0.5, x, y));
    });
    // The sun going down behind the far hills, and its glow.
    const double sunY = horizon - 2 + world.sunDrop;
    art::paint(image, 110, horizon - 40, 210, horizon + 5, [&](int x, int y) {
        const double d = std::hypot(x + 0.5 - 160, (y + 0.5 - sunY) * 1.1);
        if (d < 15) return static_cast<int>(draw::ramp(174, 171, d / 15, x, y));
        if (d < 30 && draw::ditherThreshold(x, y) < (30 - d) / 30) return 237;
        return -1;
    });
    if (!world.stars) return;
    unsigned seed = 7;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 320);
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % 60);
        image.set(x, y, y < 30 ? 28 : 26);
    }
}

// The lake below the far hills: the sky's colours in ripples, the sun's path on the water.
// `sun` (0..1) is how far the sun has come up.
int lake(int x, int y, double sun) {
    const double depth = (y - horizon) / 10.0;
    const double ripple = std::sin(x * 0.31 + y * 2.7 + 2 * std::sin(x * 0.047 + y * 0.9)) +
                          std::sin(x * 0.13 - y * 1.3);
    const double sunPath = std::abs(x + 0.5 - 160) / ((7 + 4 * depth) * sun);
    if (depth < 2.2 * sun && sunPath < 1 && ripple > -0.6) return ripple > 0.6 ? 173 : 237;
    if (ripple > 1.3) return 236;
    return draw::ramp(142, 140, depth, x, y);
}

// Ground under the left and right hills at x (the houses stand on it).
double nearHill(double x) {
    const double left = 118 - 22 * std::exp(-std::pow((x - 40) / 70.0, 2));
    const double right = 120 - 20 * std::exp(-std::pow((x - 280) / 60.0, 2));
    return std::min(left, right) + 2 * std::sin(x / 11.0);
}

void hills(Image& image, const World& world) {
    // Far hills in the haze, the lake, and the town's hills.
    const double sun = std::clamp(1 - world.sunDrop / 20, 0.01, 1.0);
    art::paint(image, 0, 80, 319, 199, [&](int x, int y) {
        const double far = art::ridge(x, horizon - 4, 6, 1.2, 30) + world.landDrop * 0.25;
        const double near = nearHill(x) + world.landDrop;
        const double py = y + 0.5;
        // The grass is shaded from where the ridge stands in the end, so that a rising hill
        // changes only the rows it gains.
        if (py >= near) return static_cast<int>(draw::ramp(91, 87, (py - nearHill(x)) / 40, x, y));
        if (py >= horizon) return lake(x, y, sun);
        if (py >= far) return static_cast<int>(draw::ramp(135, 133, (py - far) / 12, x, y));
        return -1;
    });
}

// A piece of the town that rises out of the ground: drawn `rise` (0..1) of its height up
// from where it will stand, and clipped at the ground.
template <class Draw>
void rising(Image& image, int ground, int height, double rise, Draw draw) {
    if (rise <= 0) return;
    const int sink = static_cast<int>(std::lround((1 - std::min(rise, 1.0)) * height));
    Image layer(screenWidth, screenHeight, 0);
    draw(layer, sink);
    for (int y = 0; y < std::min(ground, screenHeight); ++y)
        for (int x = 0; x < screenWidth; ++x)
            if (layer.at(x, y)) image.at(x, y) = layer.at(x, y);
}

void tower(Image& image, int sink) {
    draw::fillRect(image, 44, 70 + sink, 10, 30, 115);
    draw::fillRect(image, 51, 70 + sink, 3, 30, 113);
    art::fillPolygon(image, {{42, 71.0 + sink}, {49, 54.0 + sink}, {56, 71.0 + sink}}, 179);
    art::fillPolygon(image, {{49, 54.0 + sink}, {56, 71.0 + sink}, {50, 71.0 + sink}}, 177);
    draw::fillRect(image, 47, 76 + sink, 3, 5, 244);
    draw::fillRect(image, 47, 86 + sink, 3, 4, 12);
}

void town(Image& image, const World& world) {
    // The houses back to front, so that nearer houses overlap further ones, and last the god's
    // tower on the left crest.
    const art::House houses[houseCount - 1] = {
        {18, 98, 16, 10, 132, 115, 12, false},  {40, 100, 20, 13, 122, 114, 11, true},
        {6, 108, 18, 12, 122, 217, 12, true},   {62, 106, 17, 11, 132, 114, 12, false},
        {28, 116, 22, 14, 122, 115, 13, true},  {56, 122, 18, 12, 122, 217, 12, false},
        {236, 104, 18, 11, 132, 114, 12, true}, {258, 100, 22, 14, 122, 115, 11, false},
        {286, 104, 18, 11, 122, 217, 13, true}, {246, 118, 20, 13, 122, 114, 12, false},
        {272, 120, 24, 15, 132, 115, 12, true},
    };
    for (int k = 0; k < houseCount - 1; ++k) {
        const art::House& h = houses[k];
        const int height = h.wallHeight + static_cast<int>(h.width * 0.55) + 3;
        rising(image, h.ground, height, world.houses - k, [&](Image& layer, int sink) {
            art::House sunk = h;
            sunk.ground += sink;
            art::drawHouse(layer, sunk);
        });
    }
    rising(image, 100, 48, world.houses - (houseCount - 1), tower);
}

void trees(Image& image, const World& world) {
    if (world.trees <= 0.15) return;
    const int trees[][4] = {
        {8, 168, 54, 2}, {74, 150, 26, 1}, {244, 150, 24, 4}, {306, 172, 60, 3}, {286, 186, 40, 0}};
    for (const auto& t : trees)
        art::drawTree(image, t[0], t[1], static_cast<int>(t[2] * std::min(world.trees, 1.0)), t[3]);
}

// Dark blue glass: each pixel keeps its brightness in the dark panel blues.
void glassPane(Image& image, const Palette& palette, int x0, int y0, int x1, int y1) {
    art::paint(image, x0, y0, x1, y1, [&](int x, int y) {
        const bool cut = (x - x0 < 3 || x1 - x < 3) && (y - y0 < 3 || y1 - y < 3);
        if (cut && std::hypot(std::min(x - x0, x1 - x) - 3, std::min(y - y0, y1 - y) - 3) > 3.2)
            return -1;
        const Rgb& c = palette.entries[image.at(x, y)];
        const double bright = (3 * c.r + 4 * c.g + 2 * c.b) / (9.0 * 63);
        return static_cast<int>(draw::ramp(158, 154, bright * 1.3, x, y));
    });
    // A gold rim: light on the top and left, darker below and right.
    for (int x = x0 + 3; x <= x1 - 3; ++x) {
        image.at(x, y0) = 6;
        image.at(x, y0 + 1) = 4;
        image.at(x, y1) = 3;
        image.at(x, y1 - 1) = 2;
    }
    for (int y = y0 + 3; y <= y1 - 3; ++y) {
        image.at(x0, y) = 6;
        image.at(x0 + 1, y) = 4;
        image.at(x1, y) = 3;
        image.at(x1 - 1, y) = 2;
    }
    for (const int cx : {x0, x1 - 2})
        for (const int cy : {y0, y1 - 2}) {
            draw::fillRect(image, cx, cy, 3, 3, 5);
            image.set(cx + 1, cy + 1, 7);
        }
}

}  // namespace

void drawName(Image& image, int letters) {
    if (letters <= 0) return;
    art::LetterStyle style;
    style.glow = 251;
    style.glowRadius = 7;
    style.glowStrength = 0.45;
    style.outline = 250;
    style.shadow = 250;
    const std::string name = "TAVRO";
    if (letters < 5) {
        // Only the first letters: the whole name drawn aside and cut after the last of them.
        Image layer(screenWidth, screenHeight, 0);
        art::drawLettering(layer, name, 160, 10, 50, style);
        const double end = 160 - art::letteringWidth(name, 50) / 2 +
                           art::letteringWidth(name.substr(0, letters), 50) + 2.5;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < end && x < screenWidth; ++x)
                if (layer.at(x, y)) image.at(x, y) = layer.at(x, y);
        return;
    }
    art::drawLettering(image, name, 160, 10, 50, style);
    // A flourish under the name: a thin line that swells towards a diamond in the middle.
    for (int x = 62; x <= 258; ++x) {
        const double u = std::abs(x - 160) / 98.0;
        const int thickness = u < 0.5 ? 2 : 1;
        for (int k = 0; k < thickness; ++k) image.set(x, 70 + k, u < 0.3 ? 254 : 252);
    }
    art::fillPolygon(image, {{160, 64}, {167, 71}, {160, 78}, {153, 71}}, 253);
    art::fillPolygon(image, {{160, 66}, {164, 71}, {160, 71}, {156, 71}}, 255);
    for (const int side : {-1, 1}) {
        art::fillPolygon(
            image, {{160 + side * 98.0, 68}, {160 + side * 104.0, 71}, {160 + side * 98.0, 74}},
            252);
    }
    const int glints[][3] = {{52, 14, 3}, {262, 20, 2}, {118, 8, 2}, {212, 58, 3}, {84, 60, 2}};
    for (const auto& g : glints) art::twinkle(image, g[0], g[1], g[2], 255, 253);
}

void drawWorld(Image& image, const World& world) {
    sky(image, world);
    hills(image, world);
    town(image, world);
    trees(image, world);
}

}  // namespace title

Image titleScreen(const Build&, const Palette& palette) {
    Image image(screenWidth, screenHeight);
    title::drawWorld(image, {});
    title::glassPane(image, palette, 86, 119, 233, 193);
    title::drawName(image);
    return image;
}

}  // namespace assets::pictures
