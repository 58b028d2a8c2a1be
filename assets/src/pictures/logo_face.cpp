// The logo scene's pictures: pics/check.pic (the whole screen: zorvan beside a bare canvas),
// pics/blink.pic (his closed eyes, put at (76, 37)) and pics/mouth.pic (his open mouth, put at
// (95, 64)). The parts are cut from the same scene drawn with the eyes closed or the mouth
// open, so they cover the captured open eyes and closed mouth without a seam.
#include <algorithm>
#include <cmath>

#include "assets/src/pictures/art.h"
#include "assets/src/pictures/logo.h"
#include "assets/src/pictures/pictures.h"

namespace assets::pictures {

namespace logo {

namespace {

constexpr double headX = 111, headY = 62;

// Folds of the stage curtain: the same in every row, so the scene's smear keeps them.
int curtain(int x, int y) {
    const double fold = std::sin(x * 2 * 3.14159265 / 23 + 0.8 * std::sin(x / 37.0));
    const double tone = 0.5 + 0.42 * fold;
    if (fold < -0.96) return 201;
    return draw::ramp(201, 207, tone, x, y);
}

void stage(Image& image) {
    art::paint(image, 0, 0, 319, 199, curtain);
    // The pelmet: a swag of the same cloth with a gold fringe.
    art::paint(image, 0, 0, 319, 20, [](int x, int y) {
        const double bottom = 11 + 4 * std::abs(std::sin(x * 3.14159265 / 64));
        if (y + 0.5 > bottom + 4) return -1;
        if (y + 0.5 > bottom) return (x % 3 == 0) ? 4 : (y + 0.5 > bottom + 2 ? -1 : 6);
        const double tone = 0.75 - 0.5 * (y + 0.5) / bottom;
        return static_cast<int>(draw::ramp(202, 208, tone, x, y));
    });
    art::paint(image, 0, 0, 319, 2, [](int x, int y) { return y == 2 ? 3 : 5; });
}

// The robe turned a little towards the easel, and a hand raised in greeting.
void body(Image& image) {
    const std::vector<art::Point> robe{{4, 200},   {10, 150},  {30, 124},  {62, 110}, {100, 106},
                                       {136, 112}, {152, 126}, {157, 150}, {157, 200}};
    art::cushion(
        image, 0, 100, 157, 199,
        [&](double x, double y) {
            const bool inside = art::insidePolygon(robe, x, y);
            double best = 1e9;
            for (std::size_t i = 0; i + 1 < robe.size(); ++i)
                best = std::min(best, art::strokeDistance(robe[i], robe[i + 1], 0, 0, x, y));
            return inside ? -best : best;
        },
        176, 182, 32, 18);
    zorvan::drawSleeve(image, 34, 150, 26, 108, 22);
    zorvan::drawHand(image, 25, 94, 1.05, -1.75, true);
}

// The easel: mast, a clamp on the canvas, the ledge with paints, and upright legs.
void easel(Image& image, bool painted, const Image& picture) {
    auto wood = [&](int x0, int y0, int x1, int y1) {
        art::paint(image, x0, y0, x1, y1, [&](int x, int y) {
            if (x == x1) return 77;
            return static_cast<int>(
                draw::ramp(83, 78, (x - x0) / double(std::max(1, x1 - x0)), x, y));
        });
    };
    wood(236, 26, 241, 199);  // the mast, down to the floor behind the ledge
    draw::fillRect(image, 235, 24, 8, 3, 82);
    wood(183, 150, 188, 199);
    wood(291, 150, 296, 199);
    // Canvas: its edge, a shaded right side, and the picture or bare linen.
    draw::fillRect(image, 169, 63, 139, 85, 32);
    draw::fillRect(image, 170, 64, 137, 83, 219);
    draw::fillRect(image, 305, 65, 2, 82, 217);
    if (painted)
        image.put(picture, 171, 65);
    else
        art::paint(image, 171, 65, 304, 145, [](int x, int y) {
            return static_cast<int>(
                draw::ramp(219, 221, 0.6 + 0.15 * std::sin(x * 0.9 + y * 0.4), x, y));
        });
    wood(230, 58, 247, 66);
    draw::fillRect(image, 230, 66, 18, 1, 32);
    // The ledge, with paint pots.
    wood(163, 147, 313, 152);
    draw::fillRect(image, 163, 147, 151, 1, 84);
    draw::fillRect(image, 163, 152, 151, 1, 32);
    const int pots[][2] = {{178, 205}, {194, 189}, {206, 12}, {274, 196}, {288, 179}};
    for (const auto& p : pots) {
        draw::fillRect(image, p[0], 142, 7, 5, 32);
        draw::fillRect(image, p[0] + 1, 143, 5, 4, static_cast<std::uint8_t>(p[1]));
        draw::fillRect(image, p[0] + 1, 143, 2, 1, 31);
    }
    art::stroke(image, {254, 146}, {270, 135}, 0.9, 0.7, 79);
    art::stroke(image, {270, 135}, {273, 133}, 1.4, 1.0, 173);
}

// The picture on the canvas: the game's name over the town at sunset.
Image canvasPicture() {
    Image picture(134, 81);
    art::paint(picture, 0, 0, 133, 80, [](int x, int y) {
        const double t = y / 52.0;
        return static_cast<int>(
            draw::along({224, 225, 240, 241, 232, 233, 234, 235, 236, 237}, t, x, y));
    });
    art::paint(picture, 80, 30, 120, 56, [](int x, int y) {
        const double d = std::hypot(x + 0.5 - 100, y + 0.5 - 50);
        return d < 9 ? static_cast<int>(draw::ramp(174, 171, d / 9, x, y)) : -1;
    });
    art::paint(picture, 0, 30, 133, 80, [](int x, int y) {
        const double far = art::ridge(x, 49, 4, 2.0, 14);
        const double near = art::ridge(x, 62, 6, 0.4, 22);
        const double py = y + 0.5;
        if (py >= near) return static_cast<int>(draw::ramp(92, 88, (py - near) / 16, x, y));
        if (py >= far) return static_cast<int>(draw::ramp(135, 133, (py - far) / 10, x, y));
        return -1;
    });
    const art::House houses[] = {{14, 62, 12, 8, 122, 115, 12, true},
                                 {30, 60, 10, 7, 132, 217, 12, false},
                                 {44, 64, 14, 9, 122, 114, 11, false},
                                 {64, 66, 11, 8, 132, 115, 12, true},
                                 {106, 64, 13, 9, 122, 217, 12, false}};
    for (const art::House& h : houses) art::drawHouse(picture, h);
    art::drawTree(picture, 88, 70, 16, 2);
    art::drawTree(picture, 124, 72, 20, 1);
    art::drawTree(picture, 6, 74, 18, 3);
    art::LetterStyle style;
    style.outline = 250;
    style.shadow = 34;
    style.shadowOffset = 1.5;
    style.outlineWidth = 1;
    art::drawLettering(picture, "TAVRO", 67, 7, 21, style);
    art::twinkle(picture, 18, 10, 2, 255, 253);
    art::twinkle(picture, 118, 25, 2, 255, 253);
    return picture;
}

}  // namespace

Image scene(zorvan::Eyes eyes, zorvan::Mouth mouth, bool painted) {
    Image image(screenWidth, screenHeight);
    stage(image);
    easel(image, painted, painted ? canvasPicture() : Image());
    // The curtain and the easel below the canvas are what the smear leaves there.
    for (int y = paintBottom + 1; y < screenHeight; ++y)
        for (int x = paintLeft; x < screenWidth; ++x) image.at(x, y) = image.at(x, paintBottom);
    body(image);
    zorvan::Head head;
    head.cx = headX;
    head.cy = headY;
    head.eyes = eyes;
    head.mouth = mouth;
    head.look = 3;  // at the easel
    zorvan::drawHead(image, head);
    return image;
}

}  // namespace logo

Image checkFace(const Build&, const Palette&) {
    return logo::scene(zorvan::Eyes::Open, zorvan::Mouth::Closed, false);
}

Image blinkEyes(const Build&, const Palette&) {
    return logo::scene(zorvan::Eyes::Closed, zorvan::Mouth::Closed, false)
        .crop(logo::blinkX, logo::blinkY, logo::blinkWidth, logo::blinkHeight);
}

Image openMouth(const Build&, const Palette&) {
    return logo::scene(zorvan::Eyes::Open, zorvan::Mouth::Open, false)
        .crop(logo::openX, logo::openY, logo::openWidth, logo::openHeight);
}

}  // namespace assets::pictures
