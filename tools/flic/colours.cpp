/*
 * Turns each full-colour picture into palette indices in three passes: collect its distinct
 * colours, match them to entries of the palette carried over from the previous picture, then give
 * the unmatched ones free entries. The palette and the record of used entries persist between
 * calls, so the order of pictures decides the indices. Presetting colours runs the same path on a
 * one-row picture, while following a ready-made frame replaces the palette outright.
 */
#include "tools/flic/colours.h"

#include <unordered_map>
#include <vector>

namespace flictool {
namespace {

std::uint32_t rgbAt(const std::vector<std::uint8_t>& rgba, std::size_t pixel) {
    const std::uint8_t* p = rgba.data() + pixel * 4;
    return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

std::uint32_t entryColour(const std::array<std::uint8_t, 768>& palette, int entry) {
    const std::uint8_t* p = palette.data() + entry * 3;
    return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

constexpr int unassigned = -1;

}  // namespace

std::optional<flic::Frame> Indexer::index(const image::ColourPicture& picture, int& colours) {
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    // Every colour of the picture, in the order it first appears.
    std::unordered_map<std::uint32_t, int> entryOf;
    std::vector<std::uint32_t> order;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t rgb = rgbAt(picture.rgba, i);
        if (entryOf.emplace(rgb, unassigned).second) order.push_back(rgb);
    }
    colours = static_cast<int>(order.size());
    // Returning before the palette or the used entries change means a refused picture leaves no
    // trace, and the caller still gets the full count.
    if (order.size() > 256) return std::nullopt;

    std::array<bool, 256> taken{};
    // Colours the palette has keep their entry, the first that holds them. At the start every
    // entry is black, so black takes entry 0.
    for (int entry = 0; entry < 256; ++entry) {
        const auto found = entryOf.find(entryColour(palette_, entry));
        // A second entry with the same colour stays untaken, so a new colour may overwrite it.
        if (found == entryOf.end() || found->second != unassigned) continue;
        found->second = entry;
        taken[entry] = true;
    }
    const auto freeEntry = [&] {
        // With entries 0 to 9 used and the colour of 3 absent from this picture, a new colour gets
        // 10, so the absent one can return to 3.
        for (int entry = 0; entry < 256; ++entry)
            if (!taken[entry] && !used_[entry]) return entry;
        for (int entry = 0; entry < 256; ++entry)
            if (!taken[entry]) return entry;
        return unassigned;  // not reached: at most 256 colours
    };
    // Going by first appearance, not hash order, keeps the indices reproducible.
    for (std::uint32_t rgb : order) {
        int& entry = entryOf[rgb];
        if (entry != unassigned) continue;
        entry = freeEntry();
        taken[entry] = true;
        palette_[entry * 3] = static_cast<std::uint8_t>(rgb >> 16);
        palette_[entry * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
        palette_[entry * 3 + 2] = static_cast<std::uint8_t>(rgb);
    }

    flic::Frame frame;
    frame.pixels.resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        frame.pixels[i] = static_cast<std::uint8_t>(entryOf[rgbAt(picture.rgba, i)]);
    for (int entry = 0; entry < 256; ++entry) used_[entry] = used_[entry] || taken[entry];
    frame.palette = palette_;
    frame.eightBit = true;
    return frame;
}

void Indexer::hold(const std::vector<std::uint32_t>& colours) {
    image::ColourPicture all;
    all.width = static_cast<int>(colours.size());
    all.height = 1;
    for (std::uint32_t rgb : colours)
        all.rgba.insert(all.rgba.end(),
                        {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                         static_cast<std::uint8_t>(rgb), 255});
    int count = 0;
    // The frame is dropped; only the updated palette and used entries matter.
    index(all, count);
}

void Indexer::follow(const flic::Frame& frame) {
    palette_ = frame.palette;
    // Entries no pixel refers to stay unmarked, so new colours can replace them early.
    for (std::uint8_t index : frame.pixels) used_[index] = true;
}

}  // namespace flictool
