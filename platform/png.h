// Writing and reading 8-bit RGB PNG files (screenshots; tests read them back).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform {

// `picture` as the bytes of an RGB PNG file; empty when it cannot be encoded.
std::vector<std::uint8_t> encodeRgbPng(const Picture& picture);
// Writes `picture` as an RGB PNG in one step (see host_file.h): the errno of a failure, or 0.
// `asNew`: an existing entry of that name (a dangling link too) is never replaced; EEXIST.
int storePng(const std::string& path, const Picture& picture, bool asNew = false);
// storePng() as a yes or no.
bool writePng(const std::string& path, const Picture& picture);
// Reads an 8-bit RGB or RGBA PNG (alpha dropped); nothing on failure.
bool readPng(const std::string& path, Picture& picture);
// An RGBA picture (`rgba` holds width * height * 4 bytes) as the bytes of a PNG file; empty
// when it cannot be encoded. Icons are kept with their transparency this way.
std::vector<std::uint8_t> encodeRgbaPng(int width, int height,
                                        const std::vector<std::uint8_t>& rgba);

}  // namespace platform
