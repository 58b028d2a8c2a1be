/*
 * Scales a picture across first and then down, keeping the rows scaled across from call to call. A
 * call compares the picture with a kept copy of the last one, scales across the source rows that
 * differ, then builds the output rows that use them from one or two of the kept rows. The tables
 * for both directions come from the same function. Colours stay 0x00RRGGBB until an output row is
 * written.
 */
#include "platform/backends/scaler.h"

#include <algorithm>
#include <cstring>

namespace platform {

int sharpFactor(int source, int output) {
    if (source <= 0) return 1;
    // Rounds up: 200 lines to 480 give 679 / 200 = 3, enlarged to 600. An output smaller than the
    // source gives 1.
    return std::max(1, (output + source - 1) / source);
}

// Line i of the output samples the enlarged picture (source x factor lines) at
// (i + 0.5) x enlarged / output - 0.5, between two enlarged lines; the two come from one
// source line except at a boundary. Exact in integers: the position is n / d.
std::vector<ScaleTap> sharpTaps(int source, int output) {
    std::vector<ScaleTap> taps;
    if (source <= 0 || output <= 0) return taps;
    const std::int64_t factor = sharpFactor(source, output);
    const std::int64_t enlarged = source * factor;
    const std::int64_t d = 2 * std::int64_t{output};
    taps.reserve(output);
    for (int i = 0; i < output; ++i) {
        const std::int64_t n = (2 * std::int64_t{i} + 1) * enlarged - output;
        std::int64_t at = std::max<std::int64_t>(0, n) / d;
        std::int64_t rest = std::max<std::int64_t>(0, n) % d;
        // From the last enlarged line, at + 1 would lead to a source line past the end; a rest of
        // 0 makes the weight 0, and the test below sets second back to first.
        if (at >= enlarged - 1) {
            at = enlarged - 1;
            rest = 0;
        }
        ScaleTap tap;
        tap.first = static_cast<int>(at / factor);
        tap.second = static_cast<int>((at + 1) / factor);
        tap.weight = static_cast<int>((rest * 256 + d / 2) / d);
        if (tap.second == tap.first || tap.weight == 0) {
            tap.second = tap.first;
            tap.weight = 0;
        } else if (tap.weight >= 256) {
            // Rounding can bring the weight to 256, as with rest 999 of d 1000; that is wholly the
            // second line, so it becomes a copy.
            tap = {tap.second, tap.second, 0};
        }
        taps.push_back(tap);
    }
    return taps;
}

namespace {

inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    // Red and blue share one multiplication: the weights add up to 256, so a channel reaches at
    // most 255 x 256 + 128, which fits in its 16 bits. The added halves round: 0 and 255 at weight
    // 128 give 128.
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t rb =
        (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight + 0x800080) >> 8) & 0xFF00FF;
    const std::uint32_t g =
        (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight + 0x008000) >> 8) & 0x00FF00;
    return rb | g;
}

inline std::uint32_t packed(const std::uint8_t* rgb) {
    return (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
}

}  // namespace

void SharpScaler::prepare(const Picture& picture, int outW, int outH, const PixelLayout& layout) {
    // last_ must still hold the previous picture here, so draw() replaces it afterwards. A change
    // of layout alone keeps both tables.
    if (outW != outW_ || picture.width != last_.width) columns_ = sharpTaps(picture.width, outW);
    if (outH != outH_ || picture.height != last_.height) rows_ = sharpTaps(picture.height, outH);
    outW_ = outW;
    outH_ = outH;
    layout_ = layout;
    wide_.assign(static_cast<std::size_t>(picture.height) * outW, 0);
    line_.assign(outW, 0);
    changed_.assign(picture.height, true);
}

void SharpScaler::scaleRow(const Picture& picture, int row) {
    const std::uint8_t* source = picture.pixel(0, row);
    std::uint32_t* out = &wide_[static_cast<std::size_t>(row) * outW_];
    for (int x = 0; x < outW_; ++x) {
        const ScaleTap& tap = columns_[x];
        const std::uint32_t a = packed(source + tap.first * 3);
        out[x] = tap.weight ? blend(a, packed(source + tap.second * 3), tap.weight) : a;
    }
}

const std::vector<RowSpan>& SharpScaler::draw(const Picture& picture, int outW, int outH,
                                              const PixelLayout& layout, std::uint8_t* pixels,
                                              int pitch, bool whole) {
    spans_.clear();
    const auto size = static_cast<std::size_t>(picture.width) * picture.height * 3;
    // last_ stays as it was, so the next good call compares with the last picture really taken.
    if (outW <= 0 || outH <= 0 || picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < size)
        return spans_;
    const bool resized = outW != outW_ || outH != outH_ || picture.width != last_.width ||
                         picture.height != last_.height || !(layout == layout_);
    if (resized) prepare(picture, outW, outH, layout);
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    bool any = false;
    for (int y = 0; y < picture.height; ++y) {
        // After a resize last_ may have other dimensions, so its rows are not compared.
        const bool changed =
            resized || std::memcmp(picture.pixel(0, y), last_.pixel(0, y), rowBytes) != 0;
        changed_[y] = changed;
        if (changed) {
            scaleRow(picture, y);
            any = true;
        }
    }
    if (resized) {
        last_ = picture;
    } else if (any) {
        std::memcpy(last_.rgb.data(), picture.rgb.data(), size);
    }
    const bool native = layout.redShift == 16 && layout.greenShift == 8 && layout.blueShift == 0;
    const std::uint32_t* previous = nullptr;  // the source of the output row above, when a copy
    for (int y = 0; y < outH; ++y) {
        const ScaleTap& tap = rows_[y];
        const bool draw = whole || changed_[tap.first] || (tap.weight && changed_[tap.second]);
        if (!draw) {
            // The row above was not drawn in this call, so the next one is built from wide_ and
            // not copied.
            previous = nullptr;
            continue;
        }
        // Neighbouring rows join into one span: rows 3, 4 and 5 become {3, 3}.
        if (!spans_.empty() && spans_.back().first + spans_.back().count == y) {
            ++spans_.back().count;
        } else {
            spans_.push_back({y, 1});
        }
        auto* out =
            reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        const std::uint32_t* a = &wide_[static_cast<std::size_t>(tap.first) * outW_];
        if (!tap.weight && previous == a) {
            // Most rows repeat the one above: copy it as drawn.
            std::memcpy(out, pixels + static_cast<std::ptrdiff_t>(y - 1) * pitch,
                        static_cast<std::size_t>(outW) * 4);
            continue;
        }
        const std::uint32_t* row = a;
        if (tap.weight) {
            const std::uint32_t* b = &wide_[static_cast<std::size_t>(tap.second) * outW_];
            for (int x = 0; x < outW; ++x) line_[x] = blend(a[x], b[x], tap.weight);
            row = line_.data();
        }
        if (native) {
            for (int x = 0; x < outW; ++x) out[x] = row[x] | layout.fill;
        } else {
            for (int x = 0; x < outW; ++x) {
                const std::uint32_t c = row[x];
                out[x] = ((c >> 16 & 0xFF) << layout.redShift) |
                         ((c >> 8 & 0xFF) << layout.greenShift) | ((c & 0xFF) << layout.blueShift) |
                         layout.fill;
            }
        }
        // A blend has no single source row to compare by, so the row after it is not copied from
        // it.
        previous = tap.weight ? nullptr : a;
    }
    return spans_;
}

}  // namespace platform
