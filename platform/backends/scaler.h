// Sharp scaling of a picture to the window's size on the processor: each pixel keeps its
// edges, and rows (and columns) come out evenly tall where the size is not a whole multiple.
// The look is that of a whole-number nearest-neighbour enlargement to just beyond the output
// followed by a linear reduction; worked out once per size as a table of output lines, each
// a copy of one source line or a blend of two neighbours, it costs one pass with the colour
// already looked up. No SDL here: the window hands it the memory to draw into.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backends/backend.h"

namespace platform {

// One output line: source line `first`, blended with `second` by weight/256 (0: a copy).
struct ScaleTap {
    int first = 0;
    int second = 0;
    int weight = 0;  // 0..255
    bool operator==(const ScaleTap&) const = default;
};

// The whole factor of the nearest-neighbour enlargement: the smallest that covers `output`.
int sharpFactor(int source, int output);

// The taps of `output` lines scaled from `source` lines.
std::vector<ScaleTap> sharpTaps(int source, int output);

// A 32-bit pixel layout: where red, green and blue go, and bits always set (alpha).
struct PixelLayout {
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    std::uint32_t fill = 0;
    bool operator==(const PixelLayout&) const = default;
};

// Rows of the output, drawn by one call.
struct RowSpan {
    int first = 0;
    int count = 0;
    bool operator==(const RowSpan&) const = default;
};

class SharpScaler {
public:
    // Draws `picture` scaled to outW x outH into `pixels` (32-bit pixels, `pitch` bytes a
    // row). Only the output rows whose source rows changed since the last call are drawn,
    // unless `whole` (the memory's contents are unknown) or the sizes or layout changed.
    // Returns the rows drawn.
    const std::vector<RowSpan>& draw(const Picture& picture, int outW, int outH,
                                     const PixelLayout& layout, std::uint8_t* pixels, int pitch,
                                     bool whole);

    // Forgets the last picture, so the next call draws everything.
    void invalidate() { last_.width = 0; }

private:
    void prepare(const Picture& picture, int outW, int outH, const PixelLayout& layout);
    void scaleRow(const Picture& picture, int row);

    Picture last_;
    int outW_ = 0, outH_ = 0;
    PixelLayout layout_;
    std::vector<ScaleTap> columns_, rows_;
    std::vector<std::uint32_t> wide_;  // each source row scaled across, 0x00RRGGBB
    std::vector<bool> changed_;        // source rows that differ from the last picture
    std::vector<std::uint32_t> line_;  // one output row in the wanted layout
    std::vector<RowSpan> spans_;
};

}  // namespace platform
