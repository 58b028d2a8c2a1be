/*
 * Turns an image's pixels into lines of decimal text and rejects a logo image of the wrong size.
 */
#include "assets/compiler/numbers_file.h"

namespace assets {

std::string numbersFile(const Image& image) {
    std::string text;
    text.reserve(image.pixels.size() * 4 + image.pixels.size() / 8);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        text += std::to_string(image.pixels[i]);
        // The count runs on across image rows, so line ends ignore the width; the last number ends
        // its line even when fewer than 16 stand on it.
        const bool lineEnd = (i + 1) % 16 == 0 || i + 1 == image.pixels.size();
        text += lineEnd ? "\r\n" : ",";
    }
    return text;
}

void checkLogoColours(const Image& image, const SourcePos& where) {
    if (image.width != logoColoursWidth || image.height != logoColoursHeight)
        fail(where, "the logo colours are 163 x 112 numbers, not " + std::to_string(image.width) +
                        " x " + std::to_string(image.height));
}

}  // namespace assets
