// Where the window puts the picture, and the geometry string a parent hands to a child
// program so that the child's window takes the parent's place. Plain arithmetic, no SDL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::sdl {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Rect&) const = default;
};

// A window's place: "x,y,w,h,f" with f = 1 when it is fullscreen. For a fullscreen window,
// x, y, w and h are the place it had (and gets back) as a window.
struct WindowGeometry {
    Rect rect;
    bool fullscreen = false;
    bool operator==(const WindowGeometry&) const = default;
};

std::string formatGeometry(const WindowGeometry& geometry);
// Nothing when `text` is not five integers with a positive width and height and f 0 or 1.
std::optional<WindowGeometry> parseGeometry(std::string_view text);

// The largest rectangle of the picture's shown shape (width : aspectHeight) that fits in an
// output of outW x outH, centred; the rest of the output is the black border.
Rect fitPicture(int outW, int outH, int width, int aspectHeight);

// Whole-number factors by which a width x height picture is first enlarged with nearest
// neighbour before the smooth scale to `dest`: the smallest that cover `dest` (at least 1),
// so the smooth scale only ever shrinks a little and blurs no more than a pixel's edge; no
// larger than the renderer's texture limit (0: no limit).
struct Factors {
    int x = 1;
    int y = 1;
    bool operator==(const Factors&) const = default;
};
Factors prescaleFactors(const Rect& dest, int width, int height, int maxTextureW, int maxTextureH);

// The default window size is this many times 320x240: the largest whole multiple that fits
// comfortably (in 80% of each side) on a desktop of the given size, at least 1.
int defaultScale(int desktopW, int desktopH);

// The largest whole multiple of 320x240 that fits in a desktop of the given size, at least 1.
int largestScale(int desktopW, int desktopH);

// The whole scale a window of w x h shows 320x240 at (the multiple it holds), at least 1.
int scaleOfWindow(int w, int h);

}  // namespace platform::sdl
