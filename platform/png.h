// Writing and reading 8-bit RGB PNG files (screenshots; tests read them back).
#pragma once

#include <string>

#include "platform/backend.h"

namespace platform {

// Writes `picture` as an RGB PNG; false (and errno-style message on stderr) on failure.
bool writePng(const std::string& path, const Picture& picture);
// Reads an 8-bit RGB or RGBA PNG (alpha dropped); nothing on failure.
bool readPng(const std::string& path, Picture& picture);

}  // namespace platform
