#include "assets/src/pictures/intro.h"

#include <algorithm>
#include <cmath>

#include "assets/src/pictures/art.h"
#include "assets/src/pictures/title.h"
#include "assets/src/pictures/zorvan.h"

namespace assets::pictures::intro {

namespace {

// The story's beats, in frames (about 17 a second).
constexpr int sparkAt = 10;   // a spark in the dark
constexpr int handsAt = 18;   // the hands come out of the night
constexpr int spreadAt = 50;  // ...and spread apart
constexpr int flashAt = 58;   // light: sky and water
constexpr int landAt = 60;    // the hills rise
constexpr int townAt = 90;    // houses grow out of the ground, then the tower
constexpr int nameAt = 118;   // the name, a letter every three frames
constexpr double orbX = 160, orbY = 96;

double clamp01(double t) {
    return std::clamp(t, 0.0, 1.0);
}
// 0 before `start`, 1 after `end`, easing out in between.
double progress(int frame, int start, int end) {
    const double t = clamp01((frame - start) / double(end - start));
    return 1 - (1 - t) * (1 - t);
}

void overlay(Image& image, const Image& layer) {
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        if (layer.pixels[i]) image.pixels[i] = layer.pixels[i];
}

// The orb of light: a white core, the magic glow round it, a dithered halo and four slowly
// turning rays.
void orb(Image& image, int frame) {
    const double r = frame < spreadAt ? 1 + 12 * progress(frame, sparkAt, 44)
                                      : 13 + 30 * clamp01((frame - spreadAt) / 8.0);
    const double turn = frame * 0.06;
    const int reach = static_cast<int>(r * 3) + 4;
    art::paint(
        image, static_cast<int>(orbX) - reach, static_cast<int>(orbY) - reach,
        static_cast<int>(orbX) + reach, static_cast<int>(orbY) + reach, [&](int x, int y) {
            const double dx = x + 0.5 - orbX, dy = y + 0.5 - orbY;
            const double d = std::hypot(dx, dy);
            if (d < r * 0.45) return 255;
            if (d < r)
                return static_cast<int>(draw::ramp(246, 241, (d - 0.45 * r) / (0.55 * r), x, y));
            const double a = std::atan2(dy, dx) - turn;
            const double ray = std::pow(std::abs(std::cos(2 * a)), 40);
            if (d < r * 3 && ray * (1 - d / (r * 3)) > 0.25) return 244;
            const double halo = 1 - (d - r) / (1.6 * r);
            if (halo > 0 && draw::ditherThreshold(x, y) < 0.7 * halo * halo)
                return halo > 0.5 ? 241 : 240;
            return -1;
        });
    // Sparks circling it.
    for (int k = 0; k < 5; ++k) {
        const double a = frame * 0.21 + k * 1.2566;
        const double d = r * 1.6 + 6 + 3 * std::sin(frame * 0.4 + k);
        art::twinkle(image, static_cast<int>(orbX + d * std::cos(a)),
                     static_cast<int>(orbY + d * std::sin(a) * 0.8), 1, 255, 244);
    }
}

struct HandPose {
    double x, y, angle;
};

// Where the left hand is (the right one mirrors it about the orb).
HandPose leftHand(int frame) {
    if (frame < spreadAt) {
        const double t = progress(frame, handsAt, spreadAt - 2);
        return {-40 + (118 + 40) * t, 120 - 16 * t, -0.55 - 0.25 * t};
    }
    if (frame < flashAt) {
        const double t = clamp01((frame - spreadAt) / double(flashAt - spreadAt));
        return {118 - 50 * t, 104 - 34 * t, -0.8 - 0.5 * t};
    }
    const double t = clamp01((frame - flashAt) / 9.0);
    return {68 - 120 * t * t, 70 - 110 * t * t, -1.3};
}

void hands(Image& image, int frame) {
    if (frame < handsAt) return;
    const HandPose pose = leftHand(frame);
    if (pose.x < -60) return;
    for (const int side : {-1, 1}) {
        const double x = side < 0 ? pose.x : 2 * orbX - pose.x;
        const double angle = side < 0 ? pose.angle : 3.14159265 - pose.angle;
        const double ca = std::cos(angle), sa = std::sin(angle);
        // The sleeve comes from behind, out of the picture's lower corner. Flat shading: the
        // hands move every frame, and bands change fewer pixels than a dither.
        zorvan::drawSleeve(image, x - 260 * ca, pose.y - 260 * sa, x - 16 * ca, pose.y - 16 * sa,
                           34, false);
        zorvan::drawHand(image, x, pose.y, 1.5, angle, side > 0, false);
    }
}

title::World worldAt(int frame) {
    title::World world;
    world.landDrop = 95 * (1 - progress(frame, landAt, landAt + 28));
    world.sunDrop = 34 * (1 - progress(frame, landAt + 2, landAt + 40));
    world.houses = std::max(0.0, (frame - townAt) / 2.2);
    world.trees = progress(frame, townAt + 8, townAt + 28);
    world.stars = frame > flashAt + 6;
    return world;
}

// The glints of the name twinkle while the last frames hold.
void glints(Image& image, int frame) {
    const int spots[][2] = {{70, 22}, {238, 30}, {150, 12}, {196, 60}, {100, 48}, {268, 54}};
    const int k = (frame / 3) % 6;
    art::twinkle(image, spots[k][0], spots[k][1], 2 + frame % 2, 255, 253);
}

Image picture(int frame, const Image* names) {
    Image image(screenWidth, screenHeight, 0);
    if (frame < flashAt) {
        if (frame >= sparkAt) orb(image, frame);
        hands(image, frame);
        return image;
    }
    title::drawWorld(image, worldAt(frame));
    if (frame < flashAt + 3) orb(image, frame);
    hands(image, frame);
    const int letters = std::clamp((frame - nameAt) / 3 + 1, 0, 5);
    if (letters > 0) overlay(image, names[letters - 1]);
    if (frame >= nameAt + 15) glints(image, frame);
    return image;
}

// The palette of a frame: the game's, with the hands lit by the orb as they come near, the sky
// dawning after the flash, the flash itself, and the name burning white as each letter comes.
std::array<Rgb, 256> colours(const Palette& tavro, int frame) {
    const double handsLight = progress(frame, handsAt, handsAt + 20);
    const double dawn = frame < flashAt ? 1 : 0.3 + 0.7 * progress(frame, flashAt + 2, 96);
    double flash = 0;
    if (frame >= spreadAt + 2 && frame < flashAt)
        flash = (frame - spreadAt - 1) / double(flashAt - spreadAt);
    if (frame >= flashAt) flash = std::exp(-(frame - flashAt) / 3.0);
    double burn = 0;
    for (int k = 0; k < 5; ++k) {
        const int at = nameAt + 3 * k;
        if (frame >= at) burn = std::max(burn, 0.8 * std::exp(-(frame - at) / 2.5));
    }
    std::array<Rgb, 256> result{};
    for (int i = 0; i < 256; ++i) {
        double light = 1;
        const bool hand =
            (i >= 1 && i <= 7) || i == 32 || (i >= 40 && i <= 51) || (i >= 175 && i <= 184);
        if (hand && frame < flashAt) light = handsLight;
        if (i >= 223 && i <= 246 && frame >= flashAt) light = dawn;
        double white = flash;
        if (i >= 251) white = std::max(white, burn);
        auto level = [&](std::uint8_t v) {
            const double lit = v * light;
            return static_cast<std::uint8_t>(std::lround(lit + (63 - lit) * white));
        };
        const Rgb& c = tavro.entries[i];
        result[i] = {level(c.r), level(c.g), level(c.b)};
    }
    result[0] = {static_cast<std::uint8_t>(std::lround(63 * flash)),
                 static_cast<std::uint8_t>(std::lround(63 * flash)),
                 static_cast<std::uint8_t>(std::lround(63 * flash))};
    return result;
}

}  // namespace

std::vector<Frame> frames(const Palette& tavro) {
    Image names[5];
    for (int k = 0; k < 5; ++k) {
        names[k] = Image(screenWidth, screenHeight, 0);
        title::drawName(names[k], k + 1);
    }
    std::vector<Frame> result;
    result.reserve(frameCount);
    for (int f = 0; f < frameCount; ++f) result.push_back({picture(f, names), colours(tavro, f)});
    return result;
}

}  // namespace assets::pictures::intro
