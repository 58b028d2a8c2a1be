// Files of numbers read one by one as text items (the logo scene's colours, data/check.dat).
#pragma once

#include <string>

#include "assets/compiler/image.h"
#include "assets/compiler/source_error.h"

namespace assets {

// The pixels of `image` row by row as decimal numbers, separated by commas, 16 to a line,
// lines ending in CR LF.
std::string numbersFile(const Image& image);

// check.dat paints x 158..320 of rows 59..170: 163 x 112 numbers (column 320 is read, not drawn).
inline constexpr int logoColoursWidth = 163;
inline constexpr int logoColoursHeight = 112;
void checkLogoColours(const Image& image, const SourcePos& where);

}  // namespace assets
