/*
 * Converts between indexed pictures and the bytes of image files. Writing nests two layers:
 * spriteBlock() puts a size head before the pixels, and imageFile() puts an address and length
 * before the data; screenFile() uses the second layer alone. Reading takes the two apart again
 * with parseImageFile() and then imageFromBlock(). Sizes that do not fit throw when writing, while
 * malformed bytes give an invalid or empty result when reading.
 */
#include "assets/compiler/image.h"

#include <stdexcept>

namespace assets {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The caller must have checked that at + 1 lies inside the bytes.
std::uint16_t get16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

void Image::put(const Image& part, int x, int y, int transparent) {
    for (int row = 0; row < part.height; ++row)
        for (int col = 0; col < part.width; ++col) {
            const std::uint8_t p = part.at(col, row);
            // The default of -1 equals no 8-bit index, so then the part is copied whole.
            if (p != transparent) set(x + col, y + row, p);
        }
}

Image Image::crop(int x, int y, int w, int h) const {
    // Starts out as index 0, which stays wherever the crop reaches past the picture.
    Image part(w, h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (contains(x + col, y + row)) part.at(col, row) = at(x + col, y + row);
    return part;
}

std::size_t blockBytes(const Image& image) {
    return 4 + image.pixels.size();
}

std::vector<std::uint8_t> spriteBlock(const Image& image) {
    // The head keeps the width in bits (8 per pixel), as a screen capture in 13h stores it.
    if (image.width < 1 || image.height < 1 || image.width * 8 > 0xFFFF || image.height > 0xFFFF)
        throw std::invalid_argument("a sprite block needs a size of 1 x 1 .. 8191 x 65535");
    std::vector<std::uint8_t> block;
    block.reserve(blockBytes(image));
    // A width of 20 is stored as 160, bytes A0h 00h; 8191 gives 65528, the last that fits 16 bits.
    put16(block, static_cast<std::uint16_t>(image.width * 8));
    put16(block, static_cast<std::uint16_t>(image.height));
    block.insert(block.end(), image.pixels.begin(), image.pixels.end());
    return block;
}

std::vector<std::uint8_t> imageFile(std::uint16_t segment, std::uint16_t offset,
                                    std::span<const std::uint8_t> data) {
    // The length field has 16 bits. This also bounds blockFile(): head and pixels together must
    // fit.
    if (data.size() > 0xFFFF)
        throw std::invalid_argument("an image file holds at most 65535 bytes");
    std::vector<std::uint8_t> file;
    file.reserve(7 + data.size());
    file.push_back(0xFD);
    put16(file, segment);
    put16(file, offset);
    put16(file, static_cast<std::uint16_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

std::vector<std::uint8_t> blockFile(const Image& image) {
    const std::vector<std::uint8_t> block = spriteBlock(image);
    return imageFile(0, 0, block);
}

std::vector<std::uint8_t> screenFile(const Image& image) {
    if (image.width != screenWidth || image.height != screenHeight)
        throw std::invalid_argument("a full-screen picture is 320 x 200");
    return imageFile(screenSegment, 0, image.pixels);
}

ImageFileParts parseImageFile(std::span<const std::uint8_t> bytes) {
    ImageFileParts parts;
    if (bytes.size() < 7 || bytes[0] != 0xFD) return parts;
    parts.segment = get16(bytes, 1);
    parts.offset = get16(bytes, 3);
    const std::size_t length = get16(bytes, 5);
    // Bytes after the stated length are ignored; too few leave valid false and data empty, though
    // segment and offset are set.
    if (bytes.size() < 7 + length) return parts;
    parts.data.assign(bytes.begin() + 7, bytes.begin() + 7 + static_cast<std::ptrdiff_t>(length));
    parts.valid = true;
    return parts;
}

Image imageFromBlock(std::span<const std::uint8_t> block) {
    if (block.size() < 4) return {};
    // Undoes the factor of 8: 160 gives 20. The low three bits are dropped.
    const int width = get16(block, 0) >> 3;
    const int height = get16(block, 2);
    if (width < 1 || height < 1 || block.size() < 4 + static_cast<std::size_t>(width) * height)
        return {};
    Image image(width, height);
    std::copy(block.begin() + 4,
              block.begin() + 4 + static_cast<std::ptrdiff_t>(image.pixels.size()),
              image.pixels.begin());
    return image;
}

}  // namespace assets
