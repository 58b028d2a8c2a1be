// data/check.dat: the colours the logo scene paints beside the face, column by column from the
// top, each colour smeared down to the bottom of the screen: an evening view of the town on
// its hill. The lowest row is even ground, so the smear below it reads as the hillside.
#include <cmath>

#include "assets/src/pictures/pictures.h"

namespace assets::pictures {

namespace {

constexpr int width = 163, height = 112;

void sky(Image& image) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.at(x, y) = draw::along({223, 224, 239, 240, 241, 232, 233, 234, 235, 236, 237},
                                         y / 74.0, x, y);
        }
    const int stars[][2] = {{12, 6},  {31, 14},  {47, 4},   {66, 19}, {88, 9}, {104, 16},
                            {121, 5}, {139, 13}, {153, 22}, {23, 27}, {78, 30}};
    for (const auto& s : stars) image.at(s[0], s[1]) = 255;
    image.at(47, 5) = 29;
    image.at(121, 6) = 29;
    // The setting sun, half behind the far hills.
    for (int y = 50; y < 80; ++y)
        for (int x = 90; x < 130; ++x) {
            const double d = std::hypot(x + 0.5 - 110, y + 0.5 - 70);
            if (d < 13) image.at(x, y) = draw::ramp(174, 170, d / 13, x, y);
        }
}

double farHill(int x) {
    return 70 + 4 * std::sin(x / 15.0) + 2 * std::sin(x / 6.0 + 1);
}
double nearHill(int x) {
    return 86 + 6 * std::sin((x + 40) / 30.0);
}

void hills(Image& image) {
    for (int x = 0; x < width; ++x) {
        for (int y = static_cast<int>(farHill(x)); y < height; ++y)
            image.at(x, y) = draw::ramp(99, 101, (y - farHill(x)) / 14.0, x, y);
        for (int y = static_cast<int>(nearHill(x)); y < height; ++y)
            image.at(x, y) = draw::ramp(89, 87, (y - nearHill(x)) / 18.0, x, y);
    }
}

// Little houses on the near hill: a wall, a roof and a lit window.
void town(Image& image) {
    const int houses[][3] = {{22, 9, 7}, {34, 11, 9},  {50, 8, 6}, {62, 12, 10},
                             {80, 9, 7}, {134, 10, 8}, {148, 8, 6}};
    for (const auto& h : houses) {
        const int x = h[0], w = h[1], wall = h[2];
        const int ground = static_cast<int>(nearHill(x + w / 2)) + 2;
        draw::fillRect(image, x, ground - wall, w, wall, 114);
        for (int r = 0; r <= w / 2 + 1; ++r)
            draw::fillRect(image, x - 1 + r, ground - wall - r, w + 2 - 2 * r, 1,
                           r < 2 ? 123 : 124);
        draw::fillRect(image, x + w / 2 - 1, ground - wall / 2 - 1, 2, 2, 12);
    }
    // The tower of the god's house on the crest.
    const int tx = 98, ground = static_cast<int>(nearHill(tx)) + 1;
    draw::fillRect(image, tx, ground - 20, 8, 20, 113);
    for (int r = 0; r < 7; ++r)
        draw::fillRect(image, tx - 1 + r / 2, ground - 21 - r, 10 - r, 1, 178);
    draw::fillRect(image, tx + 3, ground - 14, 2, 3, 243);
}

}  // namespace

Image logoColours(const Build&, const Palette&) {
    Image image(width, height);
    sky(image);
    hills(image);
    town(image);
    for (int x = 0; x < width; ++x) image.at(x, height - 1) = 87;
    return image;
}

}  // namespace assets::pictures
