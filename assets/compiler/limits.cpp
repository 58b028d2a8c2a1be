/*
 * Holds compiled pictures, maps and music against fixed size limits and stops the compile of a
 * source that breaks one. For a sprite block the output path selects the first matching row of a
 * table, and the picture must then meet that row's byte count, its size bounds and its place on
 * the screen. The other checks compare plain numbers with constants from the header. A check that
 * passes returns nothing; one that does not calls fail, which must not return, since the code
 * after it relies on the condition it tested.
 */
#include "assets/compiler/limits.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace assets {

namespace {

// First match wins, so the particular names come before the folder-wide patterns.
constexpr std::array limits{
    ArrayLimit{"font/*.fnt", "LETTER", 164, 8, 9, "a glyph"},
    ArrayLimit{"sprites/bar.til", "BAR", 24},
    ArrayLimit{"sprites/smiles*.til", "SMILE", 3220, 0, 0, "a smiley frame", 144, 127},
    ArrayLimit{"sprites/point*.til", "the pointer buffer", 684, 0, 0, "a menu pointer"},
    ArrayLimit{"sprites/zoamx*.til", "FRY", 644, 0, 0, "a character sprite"},
    ArrayLimit{"sprites/*.til", "a character sprite array", 644, 0, 0, "a character sprite"},
    ArrayLimit{"map/rustle*.map", "RUSTLE", 404, 0, 0, "the foliage overlay"},
    ArrayLimit{"map/*.map", "a tile slot", 804, 0, 0, "a tile"},
    ArrayLimit{"pics/blink.pic", "BLINK", 2004, 0, 0, "a logo part", 76, 37},
    ArrayLimit{"pics/mouth.pic", "MOUTHO", 2004, 0, 0, "a logo part", 95, 64},
    ArrayLimit{"pics/*.pic", "the portrait buffer", 7204, 61, 61, "a portrait", 5, 72},
};

// File name without folder or last extension, for messages: "sprites/bar.til" gives "bar". A name
// without a dot stays whole, because rfind then gives npos and substr takes everything.
std::string stem(std::string_view outputPath) {
    const auto slash = outputPath.rfind('/');
    std::string_view name =
        slash == std::string_view::npos ? outputPath : outputPath.substr(slash + 1);
    return std::string(name.substr(0, name.rfind('.')));
}

std::string size(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

// Matches from the front by recursion. A '*' tries each tail of the text, from the whole of it to
// the empty one, so it also matches nothing and runs across slashes.
bool matchesPattern(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) return text.empty();
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= text.size(); ++skip)
            if (matchesPattern(pattern.substr(1), text.substr(skip))) return true;
        return false;
    }
    if (text.empty()) return false;
    // tolower is undefined for negative values, so the characters go through unsigned char first.
    if (std::tolower(static_cast<unsigned char>(pattern.front())) !=
        std::tolower(static_cast<unsigned char>(text.front())))
        return false;
    return matchesPattern(pattern.substr(1), text.substr(1));
}

const ArrayLimit* limitFor(std::string_view outputPath) {
    for (const ArrayLimit& limit : limits)
        if (matchesPattern(limit.pattern, outputPath)) return &limit;
    return nullptr;
}

void checkBlock(const Image& image, std::string_view outputPath, const SourcePos& where) {
    const std::string name = stem(outputPath);
    if (image.width < 1 || image.height < 1) fail(where, name + " is empty");
    const ArrayLimit* limit = limitFor(outputPath);
    if (!limit) fail(where, std::string(outputPath) + " is no sprite file the game loads");
    if (blockBytes(image) > limit->bytes)
        fail(where, name + " is " + std::to_string(blockBytes(image)) +
                        " bytes as a sprite block (" + size(image.width, image.height) + "); " +
                        std::string(limit->array) + " holds " + std::to_string(limit->bytes));
    // A bound of 0 is skipped, and width and height are tested apart, so a row may limit just one
    // of them.
    if ((limit->maxWidth && image.width > limit->maxWidth) ||
        (limit->maxHeight && image.height > limit->maxHeight))
        fail(where, name + " is " + size(image.width, image.height) + "; " +
                        std::string(limit->what) + " is at most " +
                        size(limit->maxWidth, limit->maxHeight));
    // The default putX of -1 turns this test off. For a picture put at (144, 127), up to 176 x 73
    // pixels still fit on the 320 x 200 screen.
    if (limit->putX >= 0 &&
        (limit->putX + image.width > screenWidth || limit->putY + image.height > screenHeight))
        fail(where, name + " (" + size(image.width, image.height) + ") put at (" +
                        std::to_string(limit->putX) + ", " + std::to_string(limit->putY) +
                        ") would leave the screen");
}

void checkScreen(const Image& image, const SourcePos& where) {
    if (image.width != screenWidth || image.height != screenHeight)
        fail(where, "a full-screen picture is 320 x 200, not " + size(image.width, image.height));
}

// Takes a double so that a fraction such as 3.5 can be refused and not cut to 3. NaN is refused as
// well, since it differs from its own floor.
void checkTileNumber(double value, const SourcePos& where) {
    if (value != std::floor(value) || value < lowestTile || value > highestTile) {
        std::string text = std::to_string(value);
        // Prints a whole number as 73 and not 73.000000. The 1e9 bound keeps the cast to long long
        // in range for huge or infinite values.
        if (value == std::floor(value) && std::abs(value) < 1e9)
            text = std::to_string(static_cast<long long>(value));
        fail(where, "tile number " + text + " is outside -1..72");
    }
}

void checkMapSize(int width, int height, const SourcePos& where) {
    if (width < 1 || height < 1 || width > largestMap || height > largestMap)
        fail(where, "a map of " + size(width, height) + " squares; a map is 1 x 1 .. 61 x 61");
}

void checkMusicSize(std::size_t bytes, const SourcePos& where) {
    if (bytes > largestMusicFile)
        fail(where,
             "the music file is " + std::to_string(bytes) + " bytes; the music block holds 65535");
}

}  // namespace assets
