// A picture of 8-bit red, green and blue per pixel: what the PC's screen looks like through its
// colour table, and what screenshots and the data compiler's sheets hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

// `aspectHeight` is the height the picture should appear to have when its width is `width`
// (a 320x200 picture is shown 4:3, as 320x240).
struct Picture {
    int width = 0;
    int height = 0;
    int aspectHeight = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3
    std::uint8_t* pixel(int x, int y) {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
    const std::uint8_t* pixel(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

}  // namespace image
