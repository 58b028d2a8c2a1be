/*
 * Draws the god's head, hands and sleeves as layers of shaded shapes, most of them given by a
 * distance that is negative inside and positive outside. Taking the smaller of two distances joins
 * shapes, and taking the larger cuts one by the other. The head's parts are written in units of
 * its own and pass through one small adapter that scales them and moves them into the image, while
 * hands and sleeves compute their pixels themselves. Later layers paint over earlier ones, so the
 * order of the calls decides what stays visible. Nothing is kept between calls.
 */
#include "assets/src/pictures/zorvan.h"

#include <algorithm>
#include <cmath>

#include "assets/src/pictures/art.h"

namespace assets::pictures::zorvan {

namespace {

// Drawing in the head's own units: (u, v) from the face's centre at scale 1.
class HeadCanvas {
public:
    HeadCanvas(Image& image, const Head& head) : image_(image), head_(head) {}

    // Paints the pixels of the box (u0, v0)-(u1, v1) for which `colour(u, v, x, y)` answers.
    template <class Colour>
    void region(double u0, double v0, double u1, double v1, Colour colour) const {
        const double s = head_.scale;
        // Rounding outwards keeps the pixels at fractional edges: with cx 160 and scale 0.8, u
        // from -44 to 44 gives 124.8 to 195.2, so columns 124 to 196 are visited.
        art::paint(image_, static_cast<int>(std::floor(head_.cx + u0 * s)),
                   static_cast<int>(std::floor(head_.cy + v0 * s)),
                   static_cast<int>(std::ceil(head_.cx + u1 * s)),
                   static_cast<int>(std::ceil(head_.cy + v1 * s)), [&](int x, int y) {
                       // The shape is tested at the pixel's centre, but x and y go along unscaled
                       // so that dithering follows the image's grid. Scale must not be zero.
                       return colour((x + 0.5 - head_.cx) / s, (y + 0.5 - head_.cy) / s, x, y);
                   });
    }

    // A shape by its distance field in head units, cushion-shaded.
    template <class Distance>
    void cushion(double u0, double v0, double u1, double v1, Distance distance, int dark, int light,
                 int outline, double roundness) const {
        const double s = head_.scale;
        // One more pixel on each side leaves room for the outline.
        art::cushion(
            image_, static_cast<int>(std::floor(head_.cx + u0 * s)) - 1,
            static_cast<int>(std::floor(head_.cy + v0 * s)) - 1,
            static_cast<int>(std::ceil(head_.cx + u1 * s)) + 1,
            static_cast<int>(std::ceil(head_.cy + v1 * s)) + 1,
            [&](double x, double y) {
                // Positions are divided by the scale to reach head units, and the result is
                // multiplied by it again to give a distance in pixels, the unit of the scaled
                // roundness too.
                return distance((x - head_.cx) / s, (y - head_.cy) / s) * s;
            },
            dark, light, outline, roundness * s);
    }

    void ball(double u, double v, double ru, double rv, int dark, int light,
              double ambient = 0.15) const {
        const double s = head_.scale;
        art::ball(image_, head_.cx + u * s, head_.cy + v * s, ru * s, rv * s, dark, light, ambient);
    }

    const Head& head() const { return head_; }

private:
    // Both are references, so the image and the head must outlive the canvas.
    Image& image_;
    const Head& head_;
};

double ellipse(double cu, double cv, double ru, double rv, double u, double v) {
    return art::ellipseDistance(cu, cv, ru, rv, u, v);
}

// The god's gold circlet round the bald crown, with a glowing stone over the brow.
void circlet(const HeadCanvas& c) {
    c.region(-44, -50, 44, -30, [](double u, double v, int x, int y) {
        // Cut off at the same ellipse as the crown in face(), so the band ends at the edge of the
        // skull; the two must change together.
        if (ellipse(0, -6, 43, 52, u, v) > 0) return -1;
        const double a = u / 43;
        // The band sags towards the temples: its centre is at v = -41 in the middle and would
        // reach -34 at u = 43.
        const double centre = -41 + 7 * a * a;
        const double d = std::abs(v - centre);
        if (d > 2.6) return -1;
        if (d > 1.9) return 32;
        return static_cast<int>(draw::ramp(3, 7, 0.75 - 0.45 * a - 0.3 * (v - centre) / 2, x, y));
    });
    c.cushion(
        -5, -46, 5, -36, [](double u, double v) { return ellipse(0, -41, 3.8, 4.2, u, v); }, 241,
        245, 32, 3);
    c.region(-2, -44, 0, -42, [](double, double, int, int) { return 255; });
}

void hairAndEars(const HeadCanvas& c) {
    for (const int side : {-1, 1}) {
        c.cushion(
            side * 47 - 12, -38, side * 47 + 12, -2,
            [=](double u, double v) {
                // Two overlapping ellipses joined into one tuft, which therefore gets a single
                // outline.
                return std::min(ellipse(side * 43, -24, 8, 9, u, v),
                                ellipse(side * 44, -12, 7, 9, u, v));
            },
            23, 31, 21, 5);
        // The ear goes over the hair, and face() later covers its inner part.
        c.cushion(
            side * 40 - 7, -14, side * 40 + 7, 8,
            [=](double u, double v) { return ellipse(side * 40, -3, 5, 9, u, v); }, 42, 48, 32, 4);
    }
}

void face(const HeadCanvas& c) {
    // The bald crown rises above the brow.
    c.cushion(
        -46, -60, 46, 50,
        [](double u, double v) {
            // Crown and jaw are joined before shading, so no outline runs across the face where
            // they meet.
            return std::min(ellipse(0, -6, 43, 52, u, v), ellipse(0, 4, 42, 44, u, v));
        },
        42, 50, 32, 16);
    // Rosy cheeks.
    for (const int side : {-1, 1})
        c.region(side * 27 - 8, -8, side * 27 + 8, 8, [=](double u, double v, int x, int y) {
            const double d = std::hypot(u - side * 27, v + 1) / 7;
            // Skin shows through the dither, more of it towards the rim: the threshold is 0.7 at
            // the centre, 0.525 at half the radius and 0 at the edge.
            return d < 1 && draw::ditherThreshold(x, y) < 0.7 * (1 - d * d) ? 249 : -1;
        });
}

void eyes(const HeadCanvas& c) {
    const Head& h = c.head();
    for (const int side : {-1, 1}) {
        const double eu = side * 16.5, ev = -15;
        if (h.eyes == Eyes::Open) {
            c.cushion(
                eu - 15, ev - 10, eu + 15, ev + 10,
                [=](double u, double v) { return ellipse(eu, ev, 13.5, 8.3, u, v); }, 27, 31, 32,
                5);
            // The look is added unmirrored, so both eyes turn the same way: a look of 3 puts the
            // irises at u = -13.5 and 19.5.
            const double iu = eu + h.look, iv = ev + 1;
            c.region(iu - 7, iv - 7, iu + 7, iv + 7, [&](double u, double v, int x, int y) {
                // Keeps the iris inside the eye however far it looks aside.
                if (ellipse(eu, ev, 13.5, 8.3, u, v) > 0) return -1;
                const double d = std::hypot(u - iu, v - iv);
                // Tested before the pupil, which it overlaps and would otherwise lose part of
                // itself to.
                if (std::hypot(u - iu + 2, v - iv + 2) < 1.6) return 255;
                if (d < 2.6) return 250;
                if (d < 5.8) return d < 4.6 ? 247 : 186;
                return -1;
            });
        } else {
            // Closed: the lids, a lash line curving down, and the crease above.
            c.region(eu - 15, ev - 10, eu + 15, ev + 10, [=](double u, double v, int x, int y) {
                const double d = ellipse(eu, ev, 13.5, 8.3, u, v);
                // The lid takes the open eye's ellipse and a rim around it, up to distance 1.
                if (d > 1) return -1;
                const double a = (u - eu) / 13.5;
                // v grows downwards, so the lash line hangs lowest in the middle: ev + 4.2 there,
                // ev + 1 at the corners.
                const double lash = ev + 1 + 3.2 * (1 - a * a);
                if (std::abs(v - lash) < 0.9 && std::abs(a) < 0.95) return 32;
                if (std::abs(v - (ev - 4 + 1.5 * (1 - a * a))) < 0.55 && std::abs(a) < 0.7)
                    return 44;
                if (d > 0) return 45;
                return static_cast<int>(draw::ramp(45, 49, 0.8 - 0.3 * (v - ev + 8) / 16, x, y));
            });
        }
        // Bushy white brows over the eyes, raised friendly at the middle.
        c.cushion(
            eu - 18, ev - 18, eu + 18, ev - 5,
            [=](double u, double v) {
                const double a = (u - eu) / 15;
                // side * a is positive towards the temple on both sides, which mirrors the tilt:
                // the centre line lies at ev - 11 at the inner end, ev - 14.4 in the middle and ev
                // - 13.4 at the outer end.
                const double centreV = ev - 12.2 - 2.2 * (1 - a * a) - side * a * 1.2;
                // Half the thickness shrinks from 2.6 in the middle to 1.4 at the ends, and the
                // second term cuts the brow off 15 units from its centre.
                return std::max(std::abs(v - centreV) - (2.6 - 1.2 * a * a), std::abs(a) * 15 - 15);
            },
            24, 31, 21, 3);
    }
}

void nose(const HeadCanvas& c) {
    c.cushion(
        -11, -12, 11, 10, [](double u, double v) { return ellipse(0, -1, 9.5, 9, u, v); }, 43, 50,
        32, 8);
    c.region(-4, 2, 6, 8, [](double u, double v, int x, int y) {
        return std::hypot(u - 1.5, v - 4.5) < 3 && draw::ditherThreshold(x, y) < 0.6 ? 249 : -1;
    });
}

double beardShape(double u, double v) {
    // The upper edge leaves the face free and climbs to the ears: v = 8 at u = 0, 2.5 at u = 19,
    // and -14 from u = 38 outwards.
    const double top = std::max(-14.0, 8 - 22 * (u / 38) * (u / 38));
    const double body = ellipse(0, 30, 43, 50, u, v);
    const double tip = art::strokeDistance({0, 50}, {0, 86}, 22, 2, u, v);
    return std::max(std::min(body, tip), top - v);
}

void beard(const HeadCanvas& c) {
    c.cushion(-45, -16, 45, 90, beardShape, 24, 31, 22, 14);
    // Strands that follow the beard's flow down to its tip.
    c.region(-45, 10, 45, 90, [](double u, double v, int, int) {
        // Strands keep 2.5 units inside the edge, clear of the beard's outline.
        if (beardShape(u, v) > -2.5) return -1;
        for (int k = -3; k <= 3; ++k) {
            // k % 2 takes the sign of k, so the starts are symmetric: -35, -22, -13, 0, 13, 22,
            // 35.
            const double start = k * 11.0 + (k % 2) * 2;
            const double along = std::clamp((v - 24) / 56, 0.0, 1.0);
            // The strands draw together to a quarter of their spread between v = 24 and 80, so the
            // outermost goes from 35 to 8.75, give or take the sway of 3.
            const double centre = start * (1 - 0.75 * along) + 3 * std::sin(v * 0.16 + k);
            if (v > 24 + std::abs(k) * 3 && std::abs(u - centre) < 0.55) return 25;
        }
        return -1;
    });
}

void mouth(const HeadCanvas& c) {
    if (c.head().mouth == Mouth::Open) {
        c.region(-12, 8, 12, 23, [](double u, double v, int x, int y) {
            const double d = ellipse(0, 15.5, 10.5, 6.3, u, v);
            // These two tests come first because the ellipse at (1, 20) below reaches past the
            // mouth's lower edge and must be clipped by it.
            if (d > 0.9) return -1;
            if (d > 0) return 32;
            if (v < 11.2) return 29;  // teeth under the moustache
            if (ellipse(1, 20, 6, 3.4, u, v) < 0) return v < 19 ? 38 : 37;
            return 36;
        });
    } else {
        c.region(-12, 8, 12, 23, [](double u, double v, int x, int y) {
            const double a = u / 9;
            if (std::abs(a) > 1) return -1;
            // The middle lies at 17.6 and the corners at 15, which is higher in the image and
            // makes the smile.
            const double smile = 15 + 2.6 * (1 - a * a);
            if (std::abs(v - smile) < 0.7) return 32;
            if (v > smile && v < smile + 1.6 && std::abs(a) < 0.6) return 249;
            return -1;
        });
    }
}

void moustache(const HeadCanvas& c) {
    c.cushion(
        -30, 0, 30, 18,
        [](double u, double v) {
            double best = 1e9;
            for (const int side : {-1, 1}) {
                best = std::min(best, ellipse(side * 9.5, 7.5, 11, 4.8, u, v));
                best = std::min(best, art::strokeDistance({side * 14.0, 8}, {side * 24.0, 12.5},
                                                          3.5, 1.2, u, v));
            }
            return best;
        },
        24, 31, 21, 4);
}

}  // namespace

void drawHead(Image& image, const Head& head) {
    const HeadCanvas c(image, head);
    // Back to front. The beard covers the lower face, so the mouth must follow it; the moustache
    // then overlaps the top of an open mouth, and the nose the moustache. The circlet needs the
    // finished crown beneath it.
    hairAndEars(c);
    face(c);
    eyes(c);
    beard(c);
    mouth(c);
    moustache(c);
    nose(c);
    circlet(c);
}

// Angle 0 points the fingers right and, as y runs downwards, positive angles turn them clockwise:
// -1.75 is up and slightly left. Scale must not be zero.
void drawHand(Image& image, double cx, double cy, double scale, double angle, bool left,
              bool dither) {
    const double ca = std::cos(angle), sa = std::sin(angle);
    const double mirror = left ? -1 : 1;
    // Hand units: fingers along +a, thumb on the side of -b (mirrored for the left hand).
    auto at = [&](double a, double b) {
        b *= mirror;
        return art::Point{cx + (a * ca - b * sa) * scale, cy + (a * sa + b * ca) * scale};
    };
    // b is the finger's sideways place at its root, length runs from a = 4, and r is the radius at
    // the root.
    struct Finger {
        double b, length, r;
    };
    const Finger fingers[] = {{-7.5, 19, 3.3}, {-2.5, 22, 3.5}, {2.5, 21, 3.4}, {7.2, 17, 3.0}};
    auto distance = [&](double x, double y) {
        // Back to hand units.
        const double dx = (x - cx) / scale, dy = (y - cy) / scale;
        // Undoes at() in reverse order: first the rotation, then the mirroring.
        const double a = dx * ca + dy * sa, b = (-dx * sa + dy * ca) * mirror;
        double best = art::ellipseDistance(0, 0, 11, 11, a, b);
        for (const Finger& f : fingers)
            best = std::min(best, art::strokeDistance({4, f.b}, {4 + f.length, f.b * 1.15}, f.r,
                                                      f.r * 0.85, a, b));
        best = std::min(best, art::strokeDistance({-2, -9}, {9, -17}, 4, 3, a, b));
        return best * scale;
    };
    // The box is centred ahead of the palm, in the middle of the whole hand. From there the
    // furthest fingertip is about 21 units away, so a reach of 32 holds the hand at any angle.
    const art::Point centre = at(8, 0);
    const int reach = static_cast<int>(32 * scale);
    art::cushion(image, static_cast<int>(centre.x) - reach, static_cast<int>(centre.y) - reach,
                 static_cast<int>(centre.x) + reach, static_cast<int>(centre.y) + reach, distance,
                 42, 50, 32, 5 * scale, dither);
}

// The sleeve widens from (x0, y0) to the cuff at (x1, y1), where width is its full breadth: 24
// gives radii of 8.4 and 12. The two ends must differ, because the cuff's direction is divided by
// the distance between them.
void drawSleeve(Image& image, double x0, double y0, double x1, double y1, double width,
                bool dither) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    auto distance = [&](double x, double y) {
        return art::strokeDistance({x0, y0}, {x1, y1}, width * 0.35, width * 0.5, x, y);
    };
    const int r = static_cast<int>(width) + 2;
    art::cushion(image, static_cast<int>(std::min(x0, x1)) - r,
                 static_cast<int>(std::min(y0, y1)) - r, static_cast<int>(std::max(x0, x1)) + r,
                 static_cast<int>(std::max(y0, y1)) + r, distance, 176, 182, 32, width * 0.4,
                 dither);
    // The gold cuff: the last part of the sleeve.
    const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
    art::cushion(
        image, static_cast<int>(x1 - r), static_cast<int>(y1 - r), static_cast<int>(x1 + r),
        static_cast<int>(y1 + r),
        [&](double x, double y) {
            // Measured along the arm, 0 at (x1, y1) and negative back towards the shoulder. The
            // cuff spans -0.36 * width to 0, about 7.9 pixels for a width of 22, and the sleeve's
            // own distance bounds its sides.
            const double along = (x - x1) * ux + (y - y1) * uy;
            return std::max(distance(x, y), std::abs(along + width * 0.18) - width * 0.18);
        },
        3, 7, 32, 3, dither);
}

}  // namespace assets::pictures::zorvan
