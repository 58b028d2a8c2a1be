// Indexed pictures and the image file format the game loads them from.
//
// Image file: byte FDh, the 16-bit segment and offset the data belongs at, the 16-bit length
// n, then n data bytes (all little-endian). The data is either one sprite block (width x 8,
// height, then the pixels row by row) or the 64000 bytes of the 320 x 200 screen, stored for
// segment A000h, offset 0 so that it loads straight onto the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace assets {

// A picture of palette indices, row-major.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    Image() = default;
    Image(int w, int h, std::uint8_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Sets a pixel; points outside are ignored, so drawing code need not clip.
    void set(int x, int y, std::uint8_t index) {
        if (contains(x, y)) at(x, y) = index;
    }
    // Copies `part` with its top-left corner at (x, y); `transparent` (when >= 0) is skipped.
    void put(const Image& part, int x, int y, int transparent = -1);
    Image crop(int x, int y, int w, int h) const;
};

inline constexpr int screenWidth = 320;
inline constexpr int screenHeight = 200;
inline constexpr std::uint16_t screenSegment = 0xA000;

// Bytes a picture takes as a sprite block: the 4-byte head and the pixels.
std::size_t blockBytes(const Image& image);
std::vector<std::uint8_t> spriteBlock(const Image& image);

// An image file of `data` for segment:offset.
std::vector<std::uint8_t> imageFile(std::uint16_t segment, std::uint16_t offset,
                                    std::span<const std::uint8_t> data);
// An image file holding one sprite block (loaded into an array; the address is not used).
std::vector<std::uint8_t> blockFile(const Image& image);
// An image file holding a full screen for A000h:0; `image` must be 320 x 200.
std::vector<std::uint8_t> screenFile(const Image& image);

// The parts of an image file, for reading one back. Empty `data` when the bytes are not one.
struct ImageFileParts {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    std::vector<std::uint8_t> data;
    bool valid = false;
};
ImageFileParts parseImageFile(std::span<const std::uint8_t> bytes);
// A sprite block back as a picture; width 0 when the block is malformed.
Image imageFromBlock(std::span<const std::uint8_t> block);

}  // namespace assets
