// Whether a screenshot shows the title menu: the title picture of the game folder through its
// palette above the items, and the items' text below it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/png.h"
#include "platform/backends/backend.h"

namespace title_menu {

inline std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// tavro.pal as 8-bit red, green, blue per entry: records of three-digit levels at characters
// 1-3, 4-6 and 8-10, one a line.
inline std::vector<std::uint8_t> paletteRgb(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> rgb;
    std::string record;
    while (rgb.size() < 768 && std::getline(in, record)) {
        for (std::size_t start : {0u, 3u, 7u}) {
            const int level = record.size() >= start + 3 ? std::stoi(record.substr(start, 3)) : 0;
            rgb.push_back(static_cast<std::uint8_t>((level << 2) | (level >> 4)));
        }
    }
    return rgb;
}

// The rows above the pointers and item texts (which start at row 125) are the title picture;
// the row band of "Start Game" (130..137) holds the text's colour somewhere.
inline testing::AssertionResult showsTheTitleMenu(const std::string& png,
                                                  const std::string& gameFolder) {
    image::Picture shot;
    if (!image::readPng(png, shot)) return testing::AssertionFailure() << "cannot read " << png;
    if (shot.width != 320 || shot.height != 200)
        return testing::AssertionFailure() << png << " is " << shot.width << "x" << shot.height;
    const std::vector<std::uint8_t> picture = fileBytes(gameFolder + "/pics/title.pic");
    const std::vector<std::uint8_t> rgb = paletteRgb(gameFolder + "/tavro.pal");
    if (picture.size() != 7 + 64000 || rgb.size() != 768)
        return testing::AssertionFailure() << "no title picture or palette in " << gameFolder;
    int differing = 0;
    for (int y = 0; y < 125; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* want = &rgb[picture[7 + y * 320 + x] * 3u];
            const std::uint8_t* got = shot.pixel(x, y);
            differing += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
        }
    if (differing > 0)
        return testing::AssertionFailure()
               << differing << " pixels of the title picture's rows 0-124 differ in " << png;
    int textPixels = 0;
    for (int y = 130; y < 138; ++y)
        for (int x = 120; x < 200; ++x) {
            const std::uint8_t* want = &rgb[picture[7 + y * 320 + x] * 3u];
            const std::uint8_t* got = shot.pixel(x, y);
            textPixels += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
        }
    if (textPixels < 40)
        return testing::AssertionFailure() << "no \"Start Game\" over the picture in " << png;
    return testing::AssertionSuccess();
}

}  // namespace title_menu
