// Contact sheets: PNG pages that show the art through the palette it is shown with, so a
// person can look at every picture without running the game.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "assets/compiler/image.h"
#include "assets/compiler/palette.h"
#include "image/picture.h"

namespace assets {

// What shows where a picture has index 0 (the transparent index of sprites).
enum class Backdrop {
    Checker,  // a grey checker board: index 0 is see-through
    Opaque,   // index 0 drawn as the palette's colour 0, as opaque puts draw it
    Colour,   // index 0 shows the palette colour `backdropIndex`
};

class ContactSheet {
public:
    explicit ContactSheet(std::string title, int width = 1000);

    // Starts a new row of items under a heading (an empty heading just starts the row).
    void section(const std::string& heading);
    void add(const Image& image, const Palette& palette, const std::string& label, int scale = 3,
             Backdrop backdrop = Backdrop::Checker, int backdropIndex = 0);
    // The 256 entries as numbered swatches, with the named ranges beside them.
    void addSwatches(const Palette& palette);

    image::Picture render() const;
    // Writes the sheet as a PNG; false when the file cannot be written.
    bool write(const std::filesystem::path& path) const;

private:
    struct Item {
        image::Picture picture;
        std::string label;
    };
    struct Row {
        std::string heading;
        std::vector<Item> items;
    };
    std::string title_;
    int width_;
    std::vector<Row> rows_;
};

// Text in the PC's 8 x 8 character set, for labels.
void drawLabel(image::Picture& picture, int x, int y, const std::string& text, std::uint8_t r,
               std::uint8_t g, std::uint8_t b);

// A picture through a palette, scaled by whole pixels.
image::Picture showImage(const Image& image, const Palette& palette, int scale, Backdrop backdrop,
                         int backdropIndex);

}  // namespace assets
