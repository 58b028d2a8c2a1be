// Full-colour pictures given indices into a palette of at most 256 entries, exactly: no colour
// is changed or merged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "flic/flic.h"
#include "image/indexed_png.h"

namespace flictool {

// Indexes the pictures of one animation in order. Each frame has its own palette: the one before
// it, with the entries of colours it no longer shows given to the colours it brings, so a colour
// keeps its index while it stays on the screen (unchanged areas stay unchanged in the deltas)
// and a colour chunk carries only what changed. Pictures that share at most 256 colours between
// them therefore share one palette. New colours take entries no frame has used before, lowest
// first, then the lowest free ones; black goes to entry 0 while that is free, which is what a
// BLACK frame shows.
class Indexer {
public:
    // The frame of an opaque picture of 320x200 pixels with 8-bit levels; nothing, with the
    // number of its colours in `colours`, when it holds more than 256.
    std::optional<flic::Frame> index(const image::ColourPicture& picture, int& colours);
    // The next picture follows this frame's palette (a frame from an indexed PNG).
    void follow(const flic::Frame& frame);
    // Gives these colours (0xRRGGBB, at most 256) their entries before the first picture, as a
    // picture showing them all would: pictures of these colours alone then share one palette.
    void hold(const std::vector<std::uint32_t>& colours);

private:
    std::array<std::uint8_t, 768> palette_{};  // 8-bit levels
    std::array<bool, 256> used_{};             // entries some frame has shown
};

}  // namespace flictool
