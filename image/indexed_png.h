// Indexed (palette) PNG files: pictures of colour-table indices with their colour table, for the
// tools that turn animations into pictures and back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace image {

struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;         // one index per pixel, rows top to bottom
    std::array<std::uint8_t, 768> palette{};  // 8-bit red, green, blue per entry
    int colours = 256;                        // entries in the file's colour table
    std::string software;  // written as the file's "Software" text when not empty
};

// An 8-bit indexed PNG with `colours` palette entries as the bytes of its file; empty with
// `error` set when it cannot be encoded.
std::vector<std::uint8_t> encodeIndexedPng(const IndexedPicture& picture, std::string& error);
// Writes encodeIndexedPng()'s bytes to `path` in place (tests make their fixtures with it);
// false with `error` set on failure.
bool writeIndexedPng(const std::string& path, const IndexedPicture& picture, std::string& error);
// The "Software" text of a PNG file (before its pixels), or "" when it has none or is no PNG.
std::string pngSoftware(const std::string& path);
// Reads an indexed PNG of any bit depth into one index per pixel; entries the file's colour
// table does not have are black. False with `error` set ("not an indexed PNG", ...) on failure.
bool readIndexedPng(const std::string& path, IndexedPicture& picture, std::string& error);

// A picture of 8-bit red, green, blue and alpha per pixel.
struct ColourPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // four bytes per pixel, rows top to bottom
    bool indexed = false;            // the file is an indexed PNG (readIndexedPng keeps its order)
    int bitDepth = 0;                // bits per channel in the file
};

// Reads a PNG of any colour type, its levels exactly as they are (no gamma or colour
// correction): grey and indexed pixels become their red, green and blue, pictures without alpha
// are opaque. 16-bit channels are taken when every level is an 8-bit one written wide (v x 257).
// False with `error` set on failure, also for 16-bit levels that 8 bits cannot hold.
bool readColourPng(const std::string& path, ColourPicture& picture, std::string& error);

}  // namespace image
