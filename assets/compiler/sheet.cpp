/*
 * Turns palette-indexed images into RGB pictures and arranges them on labelled pages. Images and
 * swatch charts are converted as soon as they are added, so a sheet holds finished pictures and
 * later palette changes do not reach it. Rendering makes two passes: the first places the items
 * and finds the page size, the second paints onto a page of that size. Drawing is clipped to the
 * picture, so text or parts that run over an edge lose only the pixels outside.
 */
#include "assets/compiler/sheet.h"

#include <algorithm>

#include "image/font8x8.h"
#include "image/png.h"
#include "platform/host/png_file.h"

namespace assets {

namespace {

constexpr int margin = 8;
constexpr int labelHeight = 10;
constexpr std::uint8_t paper[3] = {44, 44, 52};
constexpr std::uint8_t ink[3] = {214, 214, 206};
constexpr std::uint8_t headingInk[3] = {250, 214, 120};

image::Picture blank(int width, int height, const std::uint8_t (&colour)[3]) {
    image::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.aspectHeight = height;
    // The cast widens the first factor, so the whole byte count is computed in size_t and not in
    // int.
    picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3)
        std::copy(colour, colour + 3, picture.rgb.begin() + i);
    return picture;
}

// x + w and y + h are exclusive ends, and clipping them first keeps pixel() inside the picture.
// Palette channels pass through level8, while paper and ink are already bytes.
void fill(image::Picture& picture, int x, int y, int w, int h, const Rgb& colour) {
    for (int row = std::max(0, y); row < std::min(picture.height, y + h); ++row)
        for (int col = std::max(0, x); col < std::min(picture.width, x + w); ++col) {
            std::uint8_t* p = picture.pixel(col, row);
            p[0] = level8(colour.r);
            p[1] = level8(colour.g);
            p[2] = level8(colour.b);
        }
}

void paste(image::Picture& onto, const image::Picture& part, int x, int y) {
    for (int row = 0; row < part.height; ++row)
        for (int col = 0; col < part.width; ++col) {
            if (x + col < 0 || y + row < 0 || x + col >= onto.width || y + row >= onto.height)
                continue;
            std::copy_n(part.pixel(col, row), 3, onto.pixel(x + col, y + row));
        }
}

// The weights add up to 10, so a grey of level 30 in each channel gives 300, the point where
// swatches changes from white to black numbers.
int luminance(const Rgb& c) {
    return 3 * c.r + 6 * c.g + c.b;
}

image::Picture swatches(const Palette& palette) {
    constexpr int cellW = 34, cellH = 20;
    std::size_t longest = 0;
    for (const PaletteRange& range : palette.ranges) longest = std::max(longest, range.name.size());
    // Nine columns for the range numbers, then the name and one column to spare, at 8 pixels a
    // character.
    const int listWidth = 8 * (10 + static_cast<int>(longest));
    const int lines = static_cast<int>(palette.ranges.size());
    const int height = std::max(16 * cellH, lines * labelHeight);
    image::Picture picture = blank(16 * cellW + 12 + listWidth, height, paper);
    for (int i = 0; i < 256; ++i) {
        const int x = (i % 16) * cellW, y = (i / 16) * cellH;
        const Rgb& c = palette.entries[i];
        fill(picture, x, y, cellW - 1, cellH - 1, c);
        const bool dark = luminance(c) < 300;
        const std::string number = std::to_string(i);
        // Centres the number in the 33 painted columns: 7 starts 12 pixels in, 200 starts 4 in.
        drawLabel(picture, x + (cellW - 1 - 8 * static_cast<int>(number.size())) / 2, y + 6, number,
                  dark ? 255 : 0, dark ? 255 : 0, dark ? 255 : 0);
    }
    int y = 0;
    for (const PaletteRange& range : palette.ranges) {
        if (range.name.empty()) continue;
        std::string text = std::to_string(range.first);
        if (range.last != range.first) text += ".." + std::to_string(range.last);
        // At least one blank follows the numbers, and names line up after nine columns: 5 gets
        // eight blanks, 100..255 gets one.
        text.resize(std::max<std::size_t>(text.size() + 1, 9), ' ');
        drawLabel(picture, 16 * cellW + 12, y, text + range.name, ink[0], ink[1], ink[2]);
        y += labelHeight;
    }
    return picture;
}

}  // namespace

void drawLabel(image::Picture& picture, int x, int y, const std::string& text, std::uint8_t r,
               std::uint8_t g, std::uint8_t b) {
    const auto& font = image::font8x8();
    for (std::size_t k = 0; k < text.size(); ++k) {
        // The unsigned cast keeps codes from 128 up from becoming negative font offsets.
        const auto ch = static_cast<std::uint8_t>(text[k]);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
                // The top bit is the leftmost pixel; clear bits are skipped, so what lies behind
                // the text stays visible.
                if (!(font[ch * 8 + row] & (0x80 >> col))) continue;
                const int px = x + static_cast<int>(k) * 8 + col, py = y + row;
                if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
                std::uint8_t* p = picture.pixel(px, py);
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
    }
}

image::Picture showImage(const Image& image, const Palette& palette, int scale, Backdrop backdrop,
                         int backdropIndex) {
    image::Picture picture = blank(image.width * scale, image.height * scale, paper);
    // A check covers two image pixels each way: at scale 3, columns 0 to 5 are one grey and 6 to
    // 11 the other.
    const int check = std::max(2, scale * 2);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t index = image.at(x / scale, y / scale);
            std::uint8_t* p = picture.pixel(x, y);
            if (index == 0 && backdrop == Backdrop::Checker) {
                const std::uint8_t grey = ((x / check + y / check) % 2) ? 150 : 104;
                p[0] = p[1] = p[2] = grey;
                continue;
            }
            // Checker has already dealt with index 0, so only Colour swaps it here; with Opaque it
            // keeps entry 0.
            const Rgb& c =
                palette.entries[index == 0 && backdrop == Backdrop::Colour ? backdropIndex : index];
            p[0] = level8(c.r);
            p[1] = level8(c.g);
            p[2] = level8(c.b);
        }
    return picture;
}

ContactSheet::ContactSheet(std::string title, int width)
    : title_(std::move(title)), width_(width) {}

void ContactSheet::section(const std::string& heading) {
    rows_.push_back({heading, {}});
}

void ContactSheet::add(const Image& image, const Palette& palette, const std::string& label,
                       int scale, Backdrop backdrop, int backdropIndex) {
    // back() needs a row, so a first item without a section opens one that has no heading.
    if (rows_.empty()) section("");
    rows_.back().items.push_back(
        {showImage(image, palette, scale, backdrop, backdropIndex), label});
}

void ContactSheet::addSwatches(const Palette& palette) {
    if (rows_.empty()) section("");
    rows_.back().items.push_back({swatches(palette), palette.output});
}

image::Picture ContactSheet::render() const {
    // Lay the items out in lines that wrap at the sheet's width, then paint them.
    struct Placed {
        const Item* item;
        int x, y;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<std::string, int>> headings;
    int y = margin + labelHeight + margin;
    // The page can grow past the requested width for an oversized item, while wrapping still goes
    // by width_.
    int width = width_;
    for (const Row& row : rows_) {
        if (!row.heading.empty()) {
            headings.emplace_back(row.heading, y);
            y += labelHeight + 4;
        }
        int x = margin, lineHeight = 0;
        for (const Item& item : row.items) {
            const int w = std::max(item.picture.width, 8 * static_cast<int>(item.label.size()));
            // The first item of a line never wraps, however wide it is. At width 1000, items 300
            // wide land at 8, 316 and 624; the fourth would end at 1232 and starts a new line.
            if (x > margin && x + w > width_) {
                x = margin;
                y += lineHeight + margin;
                lineHeight = 0;
            }
            placed.push_back({&item, x, y});
            width = std::max(width, x + w + margin);
            x += w + margin;
            lineHeight = std::max(lineHeight,
                                  item.picture.height + (item.label.empty() ? 0 : labelHeight + 2));
        }
        y += lineHeight + margin;
    }
    // y now lies below the last row and its margin, which makes it the page height.
    image::Picture sheet = blank(width, y, paper);
    drawLabel(sheet, margin, margin, title_, headingInk[0], headingInk[1], headingInk[2]);
    for (const auto& [heading, hy] : headings)
        drawLabel(sheet, margin, hy, heading, headingInk[0], headingInk[1], headingInk[2]);
    for (const Placed& p : placed) {
        paste(sheet, p.item->picture, p.x, p.y);
        drawLabel(sheet, p.x, p.y + p.item->picture.height + 2, p.item->label, ink[0], ink[1],
                  ink[2]);
    }
    return sheet;
}

bool ContactSheet::write(const std::filesystem::path& path) const {
    return platform::writePng(path.string(), render());
}

}  // namespace assets
