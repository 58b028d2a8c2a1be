// The program's icon, drawn from zoam's own art so that it looks like the game: his portrait in
// the dialogue box's grey frame where there is room for it (64, 128 and 256 pixels), his head
// and shoulders from the walking sprite below that (16, 32 and 48 pixels), each scaled by whole
// pixels so that every pixel stays as sharp as on the game's screen.
//
// Outputs: icon.png in the game folder (the 64-pixel one, which the window shows), and, when
// the run has an icons folder, NxN/apps/tavro.png there for the desktop's icon theme.
#include <filesystem>

#include "assets/compiler/kinds.h"
#include "image/png.h"

namespace assets {

namespace {

constexpr const char* portraitPath = "pics/zoam1.pic";
constexpr const char* spritePath = "sprites/zoamsd.til";
constexpr std::uint8_t outline = 32;     // the dark ring round every part of the sprites
constexpr std::uint8_t frameOuter = 21;  // the dialogue box's frame greys
constexpr std::uint8_t frameInner = 26;
constexpr int transparent = -1;

// An icon before scaling: palette indices, `transparent` where nothing is drawn.
struct Draft {
    int size = 0;
    std::vector<int> pixels;
    explicit Draft(int side)
        : size(side), pixels(static_cast<std::size_t>(side) * side, transparent) {}
    int& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * size + x]; }
};

// The portrait, one row and column short so that it sits square in a two-pixel frame with
// its corners rounded off.
Draft framedPortrait(const Image& portrait) {
    Draft draft(64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int edge = std::min(std::min(x, y), std::min(63 - x, 63 - y));
            if (edge == 0)
                draft.at(x, y) = frameOuter;
            else if (edge == 1)
                draft.at(x, y) = frameInner;
            else
                draft.at(x, y) = portrait.at(std::min(x - 2, portrait.width - 1),
                                             std::min(y - 2, portrait.height - 1));
        }
    for (int x : {0, 63})
        for (int y : {0, 63}) draft.at(x, y) = transparent;
    return draft;
}

// A part of the sprite, index 0 left transparent. Where the cut goes through a drawn part, the
// edge gets the sprite's dark ring, so the piece is outlined all round as the sprite is.
Draft spritePart(const Image& sprite, int left, int top, int width, int height, int side) {
    Draft draft(side);
    const int offsetX = (side - width) / 2, offsetY = (side - height) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = left + x, sy = top + y;
            if (!sprite.contains(sx, sy) || sprite.at(sx, sy) == 0) continue;
            const bool cutEdge =
                (x == 0 && sprite.contains(sx - 1, sy) && sprite.at(sx - 1, sy) != 0) ||
                (x == width - 1 && sprite.contains(sx + 1, sy) && sprite.at(sx + 1, sy) != 0) ||
                (y == height - 1 && sprite.contains(sx, sy + 1) && sprite.at(sx, sy + 1) != 0);
            draft.at(offsetX + x, offsetY + y) = cutEdge ? outline : sprite.at(sx, sy);
        }
    return draft;
}

// The draft through the palette, each pixel made `scale` x `scale`, as a PNG file.
std::vector<std::uint8_t> render(const Draft& draft, const Palette& palette, int scale) {
    const int side = draft.size * scale;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int index =
                draft.pixels[static_cast<std::size_t>(y / scale) * draft.size + x / scale];
            if (index == transparent) continue;
            const Rgb colour = palette.entries[static_cast<std::size_t>(index)];
            std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * side + x) * 4];
            pixel[0] = level8(colour.r);
            pixel[1] = level8(colour.g);
            pixel[2] = level8(colour.b);
            pixel[3] = 255;
        }
    return image::encodeRgbaPng(side, side, rgba);
}

struct IconSize {
    int side;
    bool portrait;  // the framed portrait, else a part of the sprite
};
constexpr IconSize iconSizes[] = {{16, false}, {32, false}, {48, false},
                                  {64, true},  {128, true}, {256, true}};

}  // namespace

void compileIcons(Build& build) {
    const Image* portrait = build.image(portraitPath);
    const Image* sprite = build.image(spritePath);
    const Palette* palette = build.palette("tavro");
    if (!portrait || !sprite || !palette) return;  // their sources reported why already
    build.compile("icons", [&](Unit& unit) {
        if (portrait->width < 60 || portrait->height < 60 || sprite->width != 20 ||
            sprite->height < 24)
            fail({"icons", 0},
                 "zoam's portrait or sprite no longer has the size the icon is cut for");
        const Draft framed = framedPortrait(*portrait);
        const Draft head = spritePart(*sprite, 2, 0, 16, 16, 16);  // dreadlocks and face
        const Draft bust = spritePart(*sprite, 0, 0, 20, 24, 24);  // down to the T-shirt
        for (const IconSize& size : iconSizes) {
            const Draft& draft = size.portrait ? framed : size.side == 48 ? bust : head;
            const std::vector<std::uint8_t> png = render(draft, *palette, size.side / draft.size);
            if (png.empty()) fail({"icons", 0}, "cannot encode the icon as PNG");
            if (size.side == 64) unit.write("icon.png", png);
            if (build.folders().icons.empty()) continue;
            const std::string name = std::to_string(size.side) + "x" + std::to_string(size.side);
            const std::filesystem::path path = build.folders().icons / name / "apps" / "tavro.png";
            if (!writeIfChanged(path, png)) fail({"icons", 0}, "cannot write " + path.string());
        }
    });
}

}  // namespace assets
