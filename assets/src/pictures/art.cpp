/*
 * Draws shaded shapes, lettering and scenery into palette-indexed images. paint is the common
 * loop: it clips a box and asks a callback for an index at each pixel, and the shape tests sample
 * at the pixel's centre, hence the 0.5 added to x and y. Outlines are signed distances, negative
 * inside and positive outside, which cushion, stroke and drawLettering turn into fill, rim and
 * light. Letters are lists of tapered strokes in em units, scaled to pixels only when measured.
 * Houses and trees are painted from back to front, so later parts cover earlier ones.
 */
#include "assets/src/pictures/art.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assets::pictures::art {

namespace {

constexpr double pi = std::numbers::pi;

}  // namespace

// Both corners are included, and clipping comes first, so the callback only sees pixels of the
// image. A negative answer leaves the pixel alone; other answers must fit a byte, as the cast
// keeps just the low eight bits.
void paint(Image& image, int x0, int y0, int x1, int y1,
           const std::function<int(int x, int y)>& colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image.width - 1);
    y1 = std::min(y1, image.height - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int index = colour(x, y);
            if (index >= 0) image.at(x, y) = static_cast<std::uint8_t>(index);
        }
}

bool insidePolygon(const std::vector<Point>& polygon, double x, double y) {
    bool inside = false;
    // j trails i and starts at the last point, which closes the polygon; with no points the loop
    // does not run.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        // Counts the edges crossed by a ray going right; an odd count is inside. For a square from
        // 0 to 4, (1, 1) crosses only the right side and (-1, 1) crosses both. Comparing with > at
        // both ends counts a shared corner once and skips level edges, so the division is never by
        // zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

void fillPolygon(Image& image, const std::vector<Point>& polygon, std::uint8_t index) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point& p : polygon) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    paint(image, static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
          static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1)),
          [&](int x, int y) { return insidePolygon(polygon, x + 0.5, y + 0.5) ? index : -1; });
}

void ball(Image& image, double cx, double cy, double rx, double ry, int dark, int light,
          double ambient) {
    // Light from the upper left and a little in front.
    const double lx = -0.5, ly = -0.62, lz = 0.6;
    const double norm = std::sqrt(lx * lx + ly * ly + lz * lz);
    paint(image, static_cast<int>(cx - rx) - 1, static_cast<int>(cy - ry) - 1,
          static_cast<int>(cx + rx) + 1, static_cast<int>(cy + ry) + 1, [&](int x, int y) {
              const double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
              const double rr = nx * nx + ny * ny;
              if (rr > 1) return -1;
              const double nz = std::sqrt(1 - rr);
              const double lambert = std::max(0.0, (nx * lx + ny * ly + nz * lz) / norm);
              // The side away from the light keeps the ambient tone and the spot facing it reaches
              // 1; with ambient 0.1, half light gives 0.55.
              return static_cast<int>(
                  draw::ramp(dark, light, ambient + (1 - ambient) * lambert, x, y));
          });
}

// distance must be measured in pixels and be negative inside, since values from 0 to 1 become the
// one-pixel outline. Inside, four more samples around the pixel give the slope that stands in for
// a surface normal.
void cushion(Image& image, int x0, int y0, int x1, int y1,
             const std::function<double(double x, double y)>& distance, int dark, int light,
             int outline, double roundness, bool dither) {
    paint(image, x0, y0, x1, y1, [&](int x, int y) {
        const double px = x + 0.5, py = y + 0.5;
        const double d = distance(px, py);
        if (d > 1) return -1;
        if (d > 0) return outline;
        const double gx = distance(px + 0.5, py) - distance(px - 0.5, py);
        const double gy = distance(px, py + 0.5) - distance(px, py - 0.5);
        const double g = std::hypot(gx, gy);
        // The slope points outwards, so facing is 1 on the upper left rim and -1 on the lower
        // right. In the middle of a shape the slope can be zero, and the test avoids dividing by
        // it.
        const double facing = g > 0 ? (gx * -0.6 + gy * -0.8) / g : 0;
        const double edge = std::clamp(1 + d / roundness, 0.0, 1.0);
        // edge falls from 1 at the rim to 0 at a depth of roundness. The rim's tone is then 0.87
        // towards the light and -0.03 away from it, and the flat middle stays at 0.62.
        const double tone = 0.62 + 0.45 * facing * edge - 0.2 * edge * edge;
        if (!dither) return static_cast<int>(draw::ramp(dark, light, tone, 1, 1));
        return static_cast<int>(draw::ramp(dark, light, tone, x, y));
    });
}

// Exact for circles, an estimate for other ellipses: with radii 10 and 5, a point 2 beyond the
// long end measures 1. The sign still tells inside from outside.
double ellipseDistance(double cx, double cy, double rx, double ry, double x, double y) {
    return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1) * std::min(rx, ry);
}

double strokeDistance(Point a, Point b, double r0, double r1, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // t is how far along a to b the nearest point lies. Clamping it rounds off the ends, and equal
    // points give a disc of radius r0. With radii 1 and 3 over (0, 0) to (10, 0), the point (5, 4)
    // has t = 0.5 and distance 4 - 2 = 2.
    double t = length2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)) - (r0 + t * (r1 - r0));
}

void stroke(Image& image, Point a, Point b, double r0, double r1, std::uint8_t index) {
    const double r = std::max(r0, r1) + 1;
    paint(image, static_cast<int>(std::min(a.x, b.x) - r), static_cast<int>(std::min(a.y, b.y) - r),
          static_cast<int>(std::max(a.x, b.x) + r), static_cast<int>(std::max(a.y, b.y) + r),
          [&](int x, int y) {
              return strokeDistance(a, b, r0, r1, x + 0.5, y + 0.5) <= 0 ? index : -1;
          });
}

void twinkle(Image& image, int x, int y, int arm, std::uint8_t centre, std::uint8_t arms) {
    for (int k = 1; k <= arm; ++k) {
        image.set(x - k, y, arms);
        image.set(x + k, y, arms);
        image.set(x, y - k, arms);
        image.set(x, y + k, arms);
    }
    image.set(x, y, centre);
}

// ---------------------------------------------------------------------------------------------
// Lettering

namespace {

// One stroke of a letter in em units (cap height 1, y down from the caps' top).
struct Stem {
    Point a, b;
    double r0, r1;
};

struct Letter {
    double advance = 0.8;
    std::vector<Stem> stems;
};

// These are radii, half the stroke's width: a thick stem is 0.19 em across.
constexpr double thick = 0.095, thin = 0.036, serif = 0.032;

// A negative r1 means an even stroke of radius r0.
void line(Letter& letter, double x0, double y0, double x1, double y1, double r0, double r1 = -1) {
    letter.stems.push_back({{x0, y0}, {x1, y1}, r0, r1 < 0 ? r0 : r1});
}

// An elliptic arc from angle a0 to a1 (degrees, y down: -90 is the top) as short strokes whose
// radius follows `weight` (of the angle in radians).
template <class Weight>
void arc(Letter& letter, double cx, double cy, double rx, double ry, double a0, double a1,
         Weight weight) {
    // Neighbouring chords share an end point and its radius, so the curve has no gaps; a full
    // circle turns about 12.9 degrees a step.
    const int steps = 28;
    for (int i = 0; i < steps; ++i) {
        const double t0 = (a0 + (a1 - a0) * i / steps) * pi / 180;
        const double t1 = (a0 + (a1 - a0) * (i + 1) / steps) * pi / 180;
        letter.stems.push_back({{cx + rx * std::cos(t0), cy + ry * std::sin(t0)},
                                {cx + rx * std::cos(t1), cy + ry * std::sin(t1)},
                                weight(t0),
                                weight(t1)});
    }
}

// Thick where the curve runs up and down, thin across the top and bottom.
auto stress(double least, double most) {
    // Captures by value because the returned function outlives this call. With 0.036 and 0.1, the
    // O has radius 0.1 at its sides and 0.036 at the top.
    return [=](double angle) { return least + (most - least) * std::abs(std::cos(angle)); };
}

Letter letterT() {
    Letter l{0.8, {}};
    line(l, 0.03, 0.05, 0.77, 0.05, 0.05);
    line(l, 0.03, 0.02, 0.03, 0.2, serif);
    line(l, 0.77, 0.02, 0.77, 0.2, serif);
    line(l, 0.4, 0.05, 0.4, 0.97, thick);
    line(l, 0.24, 0.97, 0.56, 0.97, serif);
    return l;
}

Letter letterA() {
    Letter l{0.88, {}};
    line(l, 0.1, 0.97, 0.44, 0.04, thin);
    line(l, 0.44, 0.04, 0.79, 0.97, 0.05, thick);
    line(l, 0.24, 0.64, 0.65, 0.64, thin);
    line(l, 0.0, 0.97, 0.22, 0.97, serif);
    line(l, 0.66, 0.97, 0.9, 0.97, serif);
    return l;
}

Letter letterV() {
    Letter l{0.88, {}};
    line(l, 0.09, 0.03, 0.44, 0.96, thick, 0.05);
    line(l, 0.44, 0.96, 0.79, 0.03, thin);
    line(l, -0.03, 0.03, 0.23, 0.03, serif);
    line(l, 0.67, 0.03, 0.91, 0.03, serif);
    return l;
}

void bowl(Letter& l, double right, double bottom) {
    // Centre and height are set so that the curve meets both level strokes: a bottom of 0.52 gives
    // cy 0.275 and ry 0.245, spanning 0.03 to 0.52.
    const double cy = bottom / 2 + 0.015, ry = (bottom - 0.03) / 2, left = 0.42;
    line(l, 0.14, 0.03, left, 0.03, thin);
    line(l, 0.14, bottom, left, bottom, thin);
    arc(l, left, cy, right - left, ry, -90, 90, stress(thin, 0.085));
}

Letter letterR() {
    Letter l{0.84, {}};
    line(l, 0.14, 0.03, 0.14, 0.97, thick);
    line(l, 0.0, 0.03, 0.2, 0.03, serif);
    line(l, 0.0, 0.97, 0.3, 0.97, serif);
    bowl(l, 0.68, 0.52);
    line(l, 0.36, 0.52, 0.74, 0.95, 0.06, 0.085);
    line(l, 0.62, 0.97, 0.88, 0.97, serif);
    return l;
}

Letter letterP() {
    Letter l{0.78, {}};
    line(l, 0.14, 0.03, 0.14, 0.97, thick);
    line(l, 0.0, 0.03, 0.2, 0.03, serif);
    line(l, 0.0, 0.97, 0.3, 0.97, serif);
    bowl(l, 0.7, 0.56);
    return l;
}

Letter letterO() {
    Letter l{0.94, {}};
    arc(l, 0.47, 0.5, 0.39, 0.47, 0, 360, stress(thin, 0.1));
    return l;
}

Letter letterZ() {
    Letter l{0.8, {}};
    line(l, 0.07, 0.05, 0.72, 0.05, 0.045);
    line(l, 0.07, 0.04, 0.07, 0.2, serif);
    line(l, 0.71, 0.06, 0.09, 0.94, thick);
    line(l, 0.07, 0.95, 0.75, 0.95, 0.045);
    line(l, 0.75, 0.96, 0.75, 0.78, serif);
    return l;
}

Letter letterN() {
    Letter l{0.92, {}};
    line(l, 0.1, 0.03, 0.1, 0.97, thin);
    line(l, 0.1, 0.03, 0.8, 0.97, thick);
    line(l, 0.8, 0.03, 0.8, 0.97, thin);
    line(l, -0.02, 0.03, 0.18, 0.03, serif);
    line(l, -0.03, 0.97, 0.23, 0.97, serif);
    line(l, 0.68, 0.03, 0.92, 0.03, serif);
    return l;
}

Letter letterE() {
    Letter l{0.76, {}};
    line(l, 0.13, 0.03, 0.13, 0.97, thick);
    line(l, 0.0, 0.03, 0.68, 0.03, 0.045);
    line(l, 0.68, 0.02, 0.68, 0.18, serif);
    line(l, 0.13, 0.5, 0.52, 0.5, thin);
    line(l, 0.52, 0.42, 0.52, 0.58, serif);
    line(l, 0.0, 0.97, 0.72, 0.97, 0.045);
    line(l, 0.72, 0.98, 0.72, 0.8, serif);
    return l;
}

Letter letterS() {
    Letter l{0.74, {}};
    // The upper curve from its tip round the top and down the left, the spine, and the lower
    // curve round the bottom to its tip.
    arc(l, 0.36, 0.27, 0.26, 0.24, -20, -270, stress(thin, 0.08));
    // The upper arc stops at (0.36, 0.51) and the lower one starts at (0.38, 0.49); this short
    // thick stroke covers the join.
    line(l, 0.36, 0.51, 0.4, 0.5, 0.085);
    arc(l, 0.38, 0.73, 0.28, 0.24, -90, 160, stress(thin, 0.09));
    line(l, 0.61, 0.19, 0.61, 0.05, serif);
    line(l, 0.12, 0.82, 0.12, 0.96, serif);
    return l;
}

const Letter* letterFor(char c) {
    // Built once, on the first call, so the returned pointers stay valid between calls.
    static const Letter t = letterT(), a = letterA(), v = letterV(), r = letterR(), o = letterO(),
                        z = letterZ(), n = letterN(), p = letterP(), e = letterE(), s = letterS();
    switch (c) {
        case 'T':
            return &t;
        case 'A':
            return &a;
        case 'V':
            return &v;
        case 'R':
            return &r;
        case 'O':
            return &o;
        case 'Z':
            return &z;
        case 'N':
            return &n;
        case 'P':
            return &p;
        case 'E':
            return &e;
        case 'S':
            return &s;
        default:
            // Blanks, lowercase and other characters have no shape; callers give them an advance
            // of 0.5 em.
            return nullptr;
    }
}

constexpr double letterGap = 0.1;

}  // namespace

double letteringWidth(const std::string& text, double height) {
    double width = 0;
    for (char c : text) {
        const Letter* letter = letterFor(c);
        width += (letter ? letter->advance : 0.5) + letterGap;
    }
    // Each letter added a gap, so the last one is taken off: TA at height 100 is (0.9 + 0.98 -
    // 0.1) * 100 = 178.
    return (width - letterGap) * height;
}

double letteringDistance(const std::string& text, double centreX, double top, double height,
                         double x, double y) {
    double left = centreX - letteringWidth(text, height) / 2;
    double best = 1e9;
    for (char c : text) {
        const Letter* letter = letterFor(c);
        const double advance = (letter ? letter->advance : 0.5) * height;
        // Letters more than 0.4 of the height away sideways are skipped to save work. A point near
        // no letter keeps 1e9, which reads as far outside.
        if (letter && x > left - height * 0.4 && x < left + advance + height * 0.4) {
            const double u = (x - left) / height, v = (y - top) / height;
            for (const Stem& s : letter->stems)
                best = std::min(best, strokeDistance(s.a, s.b, s.r0, s.r1, u, v) * height);
        }
        left += advance + letterGap * height;
    }
    return best;
}

void drawLettering(Image& image, const std::string& text, double centreX, double top, double height,
                   const LetterStyle& style) {
    const double width = letteringWidth(text, height);
    const double reach = std::max({style.glowRadius, style.shadowOffset + 2, 3.0});
    const int x0 = static_cast<int>(centreX - width / 2 - height * 0.1 - reach);
    const int x1 = static_cast<int>(centreX + width / 2 + height * 0.1 + reach);
    const int y0 = static_cast<int>(top - height * 0.1 - reach);
    const int y1 = static_cast<int>(top + height * 1.1 + reach);
    auto distance = [&](double x, double y) {
        return letteringDistance(text, centreX, top, height, x, y);
    };
    // The light comes from the upper left; a bevel of this depth catches it on the edges.
    const double bevel = std::max(1.5, height * 0.05);
    // The tests run from front to back: face, outline, shadow, glow, and the first that fits
    // decides the pixel. A negative index for outline, shadow or glow turns that layer off.
    paint(image, x0, y0, x1, y1, [&](int x, int y) {
        const double px = x + 0.5, py = y + 0.5;
        const double d = distance(px, py);
        if (d <= 0) {
            const double gx = distance(px + 0.5, py) - distance(px - 0.5, py);
            const double gy = distance(px, py + 0.5) - distance(px, py - 0.5);
            const double g = std::hypot(gx, gy);
            // The slope is negated here, so facing is positive on the lower right; subtracting it
            // below darkens that side and lightens the upper left.
            const double facing = g > 0 ? (-gx * -0.6 + -gy * -0.8) / g : 0;
            const double depth = -d;
            // Metal: light at the top, darker below, with the lit and shaded bevels.
            double tone = 0.85 - 0.55 * std::clamp((py - top) / height, 0.0, 1.0);
            if (depth < bevel) tone -= 0.55 * facing * (1 - depth / bevel);
            // The face alone gets to 0.85 at most, so only a lit bevel can pass 0.98.
            if (style.highlight >= 0 && tone > 0.98) return style.highlight;
            return static_cast<int>(draw::ramp(style.dark, style.light, tone, x, y));
        }
        if (style.outline >= 0 && d <= style.outlineWidth) return style.outline;
        // Measuring from a point moved back up and left gives the shape, outline included, shifted
        // down and right.
        if (style.shadow >= 0 &&
            distance(px - style.shadowOffset, py - style.shadowOffset) <= style.outlineWidth)
            return style.shadow;
        if (style.glow >= 0 && d <= style.glowRadius) {
            // near is 1 at the outline's edge and 0 at glowRadius. With 2 and 10, a distance of 6
            // gives 0.5, squared 0.25, so the lit pixels thin out quickly.
            const double near =
                1 - (d - style.outlineWidth) / (style.glowRadius - style.outlineWidth);
            if (draw::ditherThreshold(x, y) < style.glowStrength * near * near) return style.glow;
        }
        return -1;
    });
}

// ---------------------------------------------------------------------------------------------
// The world's pieces

void drawHouse(Image& image, const House& h) {
    const int top = h.ground - h.wallHeight;
    // Wall: lit on the left, a shaded strip on the right.
    paint(image, h.x, top, h.x + h.width - 1, h.ground - 1, [&](int x, int y) {
        const double t = 1.0 - (x - h.x) / static_cast<double>(h.width);
        return static_cast<int>(draw::ramp(h.wall, h.wall + 3, 0.25 + 0.7 * t, x, y));
    });
    // Roof: a gable whose left slope is in the light.
    const double apexX = h.x + h.width / 2.0, roofHeight = h.width * 0.55;
    const std::vector<Point> roof{
        {h.x - 2.0, top + 1.0}, {apexX, top - roofHeight}, {h.x + h.width + 2.0, top + 1.0}};
    paint(image, h.x - 3, static_cast<int>(top - roofHeight) - 1, h.x + h.width + 3, top + 1,
          [&](int x, int y) {
              if (!insidePolygon(roof, x + 0.5, y + 0.5)) return -1;
              if (y >= top) return h.roof;  // the eaves' shadow line
              const bool lit = x + 0.5 < apexX;
              const double rows = (y - (top - roofHeight)) / roofHeight;
              return static_cast<int>(lit ? draw::ramp(h.roof + 5, h.roof + 3, rows, x, y)
                                          : draw::ramp(h.roof + 3, h.roof + 1, rows, x, y));
          });
    if (h.chimney) {
        // Three quarters across, the roof is about half its full height, so a chimney from 0.7
        // down to 0.2 shows above the slope and leaves no gap under it.
        const int cx = h.x + h.width * 3 / 4;
        draw::fillRect(image, cx, static_cast<int>(top - roofHeight * 0.7), 3,
                       static_cast<int>(roofHeight * 0.5), 113);
        draw::fillRect(image, cx, static_cast<int>(top - roofHeight * 0.7), 1,
                       static_cast<int>(roofHeight * 0.5), 115);
    }
    // Door and windows.
    const int doorWidth = std::max(2, h.width / 6), doorHeight = std::max(3, h.wallHeight / 2);
    const int doorX = h.x + h.width / 2 - doorWidth / 2;
    draw::fillRect(image, doorX, h.ground - doorHeight, doorWidth, doorHeight, 77);
    draw::fillRect(image, doorX, h.ground - doorHeight, doorWidth, 1, 32);
    const int windowY = top + std::max(2, h.wallHeight / 4);
    const int windowSize = std::max(2, h.width / 7);
    for (const int wx :
         {h.x + h.width / 5 - windowSize / 2, h.x + h.width * 4 / 5 - windowSize / 2}) {
        draw::fillRect(image, wx, windowY, windowSize, windowSize + 1,
                       static_cast<std::uint8_t>(h.window));
        draw::fillRect(image, wx, windowY + windowSize + 1, windowSize, 1, 32);
    }
}

void drawTree(Image& image, int x, int ground, int height, int seed) {
    const int trunk = std::max(2, height / 7);
    draw::fillRect(image, x - trunk / 2, ground - height / 2, trunk, height / 2, 78);
    draw::fillRect(image, x - trunk / 2, ground - height / 2, 1, height / 2, 80);
    const double r = height * 0.3;
    const double cy = ground - height + r;
    // For seeds from 0 up, the remainder less 2 runs from -2 to 2, so there are five tree shapes,
    // shifted by up to 0.16 of r.
    const double wobble = (seed % 5 - 2) * 0.08;
    // The two lower balls come after the trunk, to hide its top, and before the crown, which
    // overlaps both.
    ball(image, x - r * 0.5, cy + r * 0.5, r * 0.75, r * 0.7, 98, 104, 0.1);
    ball(image, x + r * 0.55, cy + r * (0.45 + wobble), r * 0.7, r * 0.68, 98, 104, 0.1);
    ball(image, x + r * wobble, cy, r * 0.85, r * 0.8, 99, 106, 0.12);
}

double ridge(double x, double base, double amplitude, double phase, double wavelength) {
    // The weights add up to 1, so the line stays within amplitude of base: 100 and 20 keep it
    // between 80 and 120. Subtracting makes positive waves rise, as y runs down.
    return base - amplitude * (0.65 * std::sin(x / wavelength + phase) +
                               0.35 * std::sin(x / (wavelength * 0.43) + phase * 2.1));
}

}  // namespace assets::pictures::art
