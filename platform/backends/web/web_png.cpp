// PNG files in the browser: the pixels are handed to the page, which encodes them (there is no
// libpng here). Only writing is needed on the page; the readers say so and read nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/png.h"

extern "C" std::uint8_t* tavro_encode_png(const std::uint8_t* pixels, int w, int h, int channels,
                                          const std::uint8_t* palette, int colours, int* size);

namespace image {

namespace {

std::vector<std::uint8_t> encoded(const std::uint8_t* pixels, int w, int h, int channels,
                                  const std::uint8_t* palette = nullptr, int colours = 0) {
    if (w <= 0 || h <= 0) return {};
    int size = 0;
    std::uint8_t* bytes = tavro_encode_png(pixels, w, h, channels, palette, colours, &size);
    std::vector<std::uint8_t> out(bytes, bytes + size);
    std::free(bytes);
    return out;
}

bool holds(std::size_t bytes, int w, int h, int channels) {
    return w > 0 && h > 0 && bytes >= static_cast<std::size_t>(w) * h * channels;
}

}  // namespace

std::vector<std::uint8_t> encodeRgbPng(const Picture& picture) {
    if (!holds(picture.rgb.size(), picture.width, picture.height, 3)) return {};
    return encoded(picture.rgb.data(), picture.width, picture.height, 3);
}

std::vector<std::uint8_t> encodeRgbaPng(int width, int height,
                                        const std::vector<std::uint8_t>& rgba) {
    if (!holds(rgba.size(), width, height, 4)) return {};
    return encoded(rgba.data(), width, height, 4);
}

bool readPng(const std::string&, Picture&) {
    return false;
}

}  // namespace image
