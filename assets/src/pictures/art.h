// Drawing shared by the full-screen pictures, the logo scene and the intro: shapes given as
// distance fields or point tests, shaded by a light from the upper left, big ornate lettering,
// and the pieces of the game's world (hills, houses, trees) the pictures are composed from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/compiler/draw.h"
#include "assets/compiler/image.h"

namespace assets::pictures::art {

struct Point {
    double x = 0, y = 0;
};

// Sets every pixel of the box (x0, y0)-(x1, y1) (both included, clipped to the image) for which
// `colour` gives an index; a negative answer leaves the pixel as it is.
void paint(Image& image, int x0, int y0, int x1, int y1,
           const std::function<int(int x, int y)>& colour);

// Polygon fill by pixel centres (even-odd rule).
bool insidePolygon(const std::vector<Point>& polygon, double x, double y);
void fillPolygon(Image& image, const std::vector<Point>& polygon, std::uint8_t index);

// A ball or egg shaded from dark to light by a light from the upper left: the lit side gets
// `light`, the far side `dark`; `ambient` (0..1) lifts the darkest part.
void ball(Image& image, double cx, double cy, double rx, double ry, int dark, int light,
          double ambient = 0.15);

// A shape given by its distance field (negative inside) within the box (x0, y0)-(x1, y1),
// shaded like a soft cushion: lit towards the upper left over `roundness` pixels from its
// edge, dark..light, with an outline of `outline` (-1: none) one pixel wide. Without `dither`
// the tones are bands of flat colour (moving shapes then change fewer pixels per frame).
void cushion(Image& image, int x0, int y0, int x1, int y1,
             const std::function<double(double x, double y)>& distance, int dark, int light,
             int outline, double roundness = 6, bool dither = true);
// Distance to an ellipse's edge, close enough for shading (negative inside).
double ellipseDistance(double cx, double cy, double rx, double ry, double x, double y);

// A thick line of round ends whose radius runs from r0 to r1, one index.
void stroke(Image& image, Point a, Point b, double r0, double r1, std::uint8_t index);
// Distance from (x, y) to such a stroke's edge: negative inside.
double strokeDistance(Point a, Point b, double r0, double r1, double x, double y);

// A star-shaped twinkle: a bright centre and four arms of `arm` pixels.
void twinkle(Image& image, int x, int y, int arm, std::uint8_t centre, std::uint8_t arms);

// ---------------------------------------------------------------------------------------------
// Lettering: Roman capitals built from strokes, with a bevelled fill, an outline, a drop
// shadow and a glow. Letters known: A E N O P R S T V Z (the words the pictures write).

struct LetterStyle {
    int dark = 251, light = 254;  // the fill ramp, bottom to top
    int highlight = 255;          // the brightest glints of the bevel (-1: none)
    int outline = -1;             // ring round the letters (-1: none)
    double outlineWidth = 1.2;
    int shadow = -1;  // drop shadow down and right (-1: none)
    double shadowOffset = 2.5;
    int glow = -1;  // sparse dithered halo (-1: none)
    double glowRadius = 6;
    double glowStrength = 0.5;
};

// Width of `text` at cap height `height` (letters and their spacing).
double letteringWidth(const std::string& text, double height);
// Draws `text` with cap height `height`, centred on `centreX`, the caps' top at `top`.
void drawLettering(Image& image, const std::string& text, double centreX, double top, double height,
                   const LetterStyle& style);
// Distance from (x, y) to the lettering's edge, in pixels (negative inside).
double letteringDistance(const std::string& text, double centreX, double top, double height,
                         double x, double y);

// ---------------------------------------------------------------------------------------------
// The world's pieces.

// A house standing on `ground` with its left wall at x: wall (w x wallHeight), pitched roof,
// door and lit windows. `roof` is the first entry of a ramp of at least 6 (roof red 122,
// slate 132), `wall` the first of a light ramp (stone 114, linen 217), `window` a lit entry.
struct House {
    int x = 0, ground = 0, width = 20, wallHeight = 14;
    int roof = 122, wall = 115, window = 12;
    bool chimney = false;
};
void drawHouse(Image& image, const House& house);

// A round tree: trunk and a crown of shaded foliage balls.
void drawTree(Image& image, int x, int ground, int height, int seed);

// Gentle hills: y of the ridge at x.
double ridge(double x, double base, double amplitude, double phase, double wavelength);

}  // namespace assets::pictures::art
