// PNG files of 8-bit RGB pictures (screenshots, sheets; tests read them back) and of RGBA icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/picture.h"

namespace image {

// `picture` as the bytes of an RGB PNG file; empty when it cannot be encoded.
std::vector<std::uint8_t> encodeRgbPng(const Picture& picture);
// Reads an 8-bit RGB or RGBA PNG (alpha dropped); nothing on failure.
bool readPng(const std::string& path, Picture& picture);
// An RGBA picture (`rgba` holds width * height * 4 bytes) as the bytes of a PNG file; empty
// when it cannot be encoded. Icons are kept with their transparency this way.
std::vector<std::uint8_t> encodeRgbaPng(int width, int height,
                                        const std::vector<std::uint8_t>& rgba);

}  // namespace image
