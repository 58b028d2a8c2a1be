/*
 * Converts a window's place to text and back, and works out in integers where a picture goes and
 * how far to enlarge it. formatGeometry and parseGeometry share one field order, so a change to
 * one needs the other. A rectangle from fitPicture can serve as prescaleFactors' dest. Nothing
 * here keeps state.
 */
#include "platform/backends/sdl/window_layout.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace platform::sdl {

std::string formatGeometry(const WindowGeometry& g) {
    return std::to_string(g.rect.x) + "," + std::to_string(g.rect.y) + "," +
           std::to_string(g.rect.w) + "," + std::to_string(g.rect.h) + "," +
           (g.fullscreen ? "1" : "0");
}

std::optional<WindowGeometry> parseGeometry(std::string_view text) {
    int values[5];
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            if (p == end || *p != ',') return std::nullopt;
            ++p;
        }
        // Takes a minus sign but no plus or leading space; a number too big for int is an error.
        auto [next, error] = std::from_chars(p, end, values[i]);
        if (error != std::errc{}) return std::nullopt;
        p = next;
    }
    if (p != end) return std::nullopt;
    // formatGeometry checks nothing, so a default geometry's "0,0,0,0,0" is refused here.
    if (values[2] <= 0 || values[3] <= 0 || (values[4] != 0 && values[4] != 1)) {
        return std::nullopt;
    }
    return WindowGeometry{{values[0], values[1], values[2], values[3]}, values[4] == 1};
}

Rect fitPicture(int outW, int outH, int width, int aspectHeight) {
    if (outW <= 0 || outH <= 0 || width <= 0 || aspectHeight <= 0) return {};
    // Compare outW / outH with width / aspectHeight without rounding.
    const std::int64_t wide = std::int64_t{outW} * aspectHeight;
    const std::int64_t tall = std::int64_t{outH} * width;
    int w = outW;
    int h = outH;
    if (wide > tall) {
        // Rounds to nearest: 4:3 in 1366x768 gives w = 1024, and x = 171.
        w = static_cast<int>((std::int64_t{outH} * width * 2 + aspectHeight) / (2 * aspectHeight));
    } else if (wide < tall) {
        h = static_cast<int>((std::int64_t{outW} * aspectHeight * 2 + width) / (2 * width));
    }
    return {(outW - w) / 2, (outH - h) / 2, w, h};
}

Factors prescaleFactors(const Rect& dest, int width, int height, int maxTextureW, int maxTextureH) {
    if (width <= 0 || height <= 0) return {};
    // Rounds up: 1024 over 320 gives 4.
    Factors f{std::max(1, (dest.w + width - 1) / width),
              std::max(1, (dest.h + height - 1) / height)};
    // A limit of 1024 lowers that 4 to 3; f.x is at least 1, which keeps clamp's bounds in order.
    if (maxTextureW > 0) f.x = std::clamp(maxTextureW / width, 1, f.x);
    if (maxTextureH > 0) f.y = std::clamp(maxTextureH / height, 1, f.y);
    return f;
}

int defaultScale(int desktopW, int desktopH) {
    // 1920x1080 gives 4 by width and 3 by height, so 3.
    const int byWidth = desktopW * 4 / 5 / 320;
    const int byHeight = desktopH * 4 / 5 / 240;
    return std::max(1, std::min(byWidth, byHeight));
}

int largestScale(int desktopW, int desktopH) {
    return std::max(1, std::min(desktopW / 320, desktopH / 240));
}

int scaleOfWindow(int w, int h) {
    return std::max(1, std::min(w / 320, h / 240));
}

}  // namespace platform::sdl
