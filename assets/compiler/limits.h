// The sizes of the game's arrays that its data files must keep. The game does not check them
// when it loads a file, so the compiler refuses any source that would break one.
#pragma once

#include <cstddef>
#include <string_view>

#include "assets/compiler/image.h"
#include "assets/compiler/source_error.h"

namespace assets {

// The array a sprite block of an output file is loaded into.
struct ArrayLimit {
    std::string_view pattern;  // output path, '*' matching any run of characters, no case
    std::string_view array;    // the game's name for it, for messages
    std::size_t bytes;         // room in the array
    int maxWidth = 0;          // further bounds on the picture (0: none)
    int maxHeight = 0;
    std::string_view what = "a sprite block";
    int putX = -1;  // where the game puts it opaque; it must lie wholly on the screen there
    int putY = -1;
};

// The limit of the first pattern that matches `outputPath` ("sprites/bar.til"); nullptr when
// the path is not a sprite-block file the game knows.
const ArrayLimit* limitFor(std::string_view outputPath);

// Case-insensitive match with '*' standing for any run of characters.
bool matchesPattern(std::string_view pattern, std::string_view text);

// Refuses a picture that would not fit the array its output file is loaded into.
void checkBlock(const Image& image, std::string_view outputPath, const SourcePos& where);
// Refuses a full-screen picture that is not 320 x 200.
void checkScreen(const Image& image, const SourcePos& where);

inline constexpr int lowestTile = -1;
inline constexpr int highestTile = 72;
inline constexpr int largestMap = 61;
inline constexpr std::size_t largestMusicFile = 65535;

// A map square holds -1 (empty) or a tile number 0..72.
void checkTileNumber(double value, const SourcePos& where);
// A location map is at most 61 x 61 squares.
void checkMapSize(int width, int height, const SourcePos& where);
// The music block holds at most 65535 bytes.
void checkMusicSize(std::size_t bytes, const SourcePos& where);

}  // namespace assets
