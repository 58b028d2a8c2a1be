// Sharp scaling on the processor: the table of output lines and the pixels it draws.
#include "platform/backends/scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using image::Picture;
using platform::PixelLayout;
using platform::RowSpan;
using platform::ScaleTap;
using platform::SharpScaler;

struct Size {
    int source, output;
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// hence forms such as 200to720.
std::string sizeName(const testing::TestParamInfo<Size>& info) {
    return std::to_string(info.param.source) + "to" + std::to_string(info.param.output);
}

class SharpTaps : public testing::TestWithParam<Size> {};

// Each output line samples one source line or the two on either side of a boundary, in order.
TEST_P(SharpTaps, BlendOnlyNeighboursAtBoundariesInOrder) {
    const auto [source, output] = GetParam();
    const std::vector<ScaleTap> taps = platform::sharpTaps(source, output);
    // Fatal on a mismatch, because the checks below index the table by output line.
    ASSERT_EQ(static_cast<int>(taps.size()), output);
    EXPECT_EQ(taps.front().first, 0);
    // A last tap with a weight also reaches the line after its first, so that one must be the
    // final source line.
    EXPECT_EQ(taps.back().first + (taps.back().weight ? 1 : 0), source - 1);
    for (int i = 0; i < output; ++i) {
        const ScaleTap& t = taps[i];
        ASSERT_GE(t.weight, 0);
        // The weight is the second line's share in 256ths. A full 256 would be that line alone,
        // which is written as a first line with weight 0.
        ASSERT_LT(t.weight, 256);
        EXPECT_EQ(t.second, t.weight ? t.first + 1 : t.first) << i;
        if (i > 0) {
            EXPECT_GE(t.first, taps[i - 1].first) << i;
        }
    }
}

// Every source line covers output/source lines of the output, give or take a blend's share,
// where a nearest-neighbour scale would alternate whole lines (3 and 4 at 200 to 720).
TEST_P(SharpTaps, SourceLinesAreEvenlyTall) {
    const auto [source, output] = GetParam();
    std::vector<double> cover(source, 0.0);
    for (const ScaleTap& t : platform::sharpTaps(source, output)) {
        // A weight of 64 gives 0.75 of an output line to the first source line and 0.25 to the
        // second. With weight 0 both indexes are the same line and the second sum adds nothing.
        cover[t.first] += (256 - t.weight) / 256.0;
        cover[t.second] += t.weight / 256.0;
    }
    const double even = static_cast<double>(output) / source;
    // The first and last source lines are left out, having a neighbour on one side only. Whole
    // scales must match exactly; 200 to 720 may stray by 0.2 from 3.6.
    for (int line = 1; line + 1 < source; ++line)
        EXPECT_NEAR(cover[line], even, output % source ? 0.2 : 0.0) << line;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharpTaps,
                         testing::Values(Size{200, 720}, Size{200, 480}, Size{320, 960},
                                         Size{320, 1280}, Size{200, 960}, Size{400, 960},
                                         Size{640, 1280}, Size{200, 525}, Size{320, 700},
                                         Size{200, 200}),
                         sizeName);

TEST(SharpTaps, WholeScalesArePureCopies) {
    for (const Size s : {Size{200, 600}, Size{320, 960}, Size{400, 800}, Size{200, 200}}) {
        const std::vector<ScaleTap> taps = platform::sharpTaps(s.source, s.output);
        const int k = s.output / s.source;
        for (int i = 0; i < s.output; ++i)
            ASSERT_EQ(taps[i], (ScaleTap{i / k, i / k, 0})) << s.source << " to " << s.output;
    }
}

// The same seed gives the same picture on each run, since unsigned arithmetic wraps in a defined
// way. Bytes come from bits 16 to 23 because the low bits of such a generator repeat quickly.
Picture noise(int width, int height, unsigned seed) {
    Picture p;
    p.width = width;
    p.height = height;
    p.aspectHeight = height * 6 / 5;
    p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (auto& byte : p.rgb) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    return p;
}

// The reference look: a nearest-neighbour enlargement by the smallest whole factors that
// cover the output, then linear filtering at output pixel centres (edges clamped), in
// floating point.
double reference(const Picture& p, int outW, int outH, int x, int y, int channel) {
    const int fx = platform::sharpFactor(p.width, outW), fy = platform::sharpFactor(p.height, outH);
    const int bigW = p.width * fx, bigH = p.height * fy;
    const double u = std::clamp((x + 0.5) * bigW / outW - 0.5, 0.0, bigW - 1.0);
    const double v = std::clamp((y + 0.5) * bigH / outH - 0.5, 0.0, bigH - 1.0);
    const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
    const int u1 = std::min(u0 + 1, bigW - 1), v1 = std::min(v0 + 1, bigH - 1);
    auto at = [&](int bx, int by) { return p.pixel(bx / fx, by / fy)[channel]; };
    const double du = u - u0, dv = v - v0;
    return (at(u0, v0) * (1 - du) + at(u1, v0) * du) * (1 - dv) +
           (at(u0, v1) * (1 - du) + at(u1, v1) * du) * dv;
}

// Draws the whole picture into a new buffer. The buffer starts with a non-zero fill so that a
// pixel the scaler leaves out does not pass for black, and the row pitch is in bytes, four to a
// pixel.
std::vector<std::uint32_t> drawn(SharpScaler& scaler, const Picture& p, int w, int h,
                                 const PixelLayout& layout = {}) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h, 0xDEADBEEF);
    scaler.draw(p, w, h, layout, reinterpret_cast<std::uint8_t*>(out.data()), w * 4, true);
    return out;
}

TEST(SharpScaler, MatchesTheEnlargeThenFilterLook) {
    struct Case {
        int width, height, outW, outH;
    };
    // The sizes mix whole and fractional factors: 320x200 to 960x720 is 3 across but 3.6 down,
    // while 640x400 is 2 both ways.
    for (const Case c :
         {Case{320, 200, 960, 720}, Case{640, 400, 1280, 960}, Case{320, 200, 1280, 960},
          Case{320, 200, 700, 525}, Case{320, 200, 640, 400}}) {
        const Picture p = noise(c.width, c.height, 7);
        SharpScaler scaler;
        const auto out = drawn(scaler, p, c.outW, c.outH);
        int worst = 0;
        for (int y = 0; y < c.outH; ++y) {
            for (int x = 0; x < c.outW; ++x) {
                const std::uint32_t px = out[static_cast<std::size_t>(y) * c.outW + x];
                for (int ch = 0; ch < 3; ++ch) {
                    // The default layout is read as red at bit 16, green at 8 and blue at 0.
                    const int got = static_cast<int>(px >> (16 - 8 * ch) & 0xFF);
                    const double want = reference(p, c.outW, c.outH, x, y, ch);
                    worst = std::max(worst, static_cast<int>(std::lround(std::abs(got - want))));
                }
            }
        }
        // Weights in 256ths, rounded twice.
        EXPECT_LE(worst, 2) << c.width << "x" << c.height << " to " << c.outW << "x" << c.outH;
    }
}

TEST(SharpScaler, PutsChannelsWhereTheLayoutSays) {
    Picture p = noise(2, 2, 1);
    p.pixel(0, 0)[0] = 0x11;
    p.pixel(0, 0)[1] = 0x22;
    p.pixel(0, 0)[2] = 0x33;
    SharpScaler scaler;
    // Doubling 2x2 to 4x4 makes output pixel 0 a plain copy of source pixel 0, so no blend
    // disturbs the bytes. The first three layout values are the shifts of red, green and blue, and
    // the fourth is the bits set in each pixel.
    EXPECT_EQ(drawn(scaler, p, 4, 4, {16, 8, 0, 0xFF000000})[0], 0xFF112233u);
    EXPECT_EQ(drawn(scaler, p, 4, 4, {0, 8, 16, 0})[0], 0x00332211u);
}

// A change of a few rows (a blinking cursor) draws only the output rows showing them, and
// leaves what a whole drawing would.
TEST(SharpScaler, DrawsOnlyTheRowsThatChanged) {
    Picture p = noise(640, 400, 3);
    const int w = 960, h = 720;
    SharpScaler scaler;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
    EXPECT_EQ(scaler.draw(p, w, h, {}, bytes, w * 4, false), (std::vector<RowSpan>{{0, h}}));
    // The scaler remembers what it drew last, so an unchanged picture yields no spans. Rows it
    // skips keep their old pixels, which is why these calls share one buffer.
    EXPECT_TRUE(scaler.draw(p, w, h, {}, bytes, w * 4, false).empty());
    // Changes green in one column of source rows 93 and 94.
    for (int y = 13; y < 15; ++y) p.pixel(8, 16 * 5 + y)[1] ^= 0xFF;
    const std::vector<RowSpan> spans = scaler.draw(p, w, h, {}, bytes, w * 4, false);
    ASSERT_EQ(spans.size(), 1u);
    // At 1.8 output rows to a source row, the two changed rows span 167.4 to 171, which touches
    // four output rows; five leaves room for a blend.
    EXPECT_LE(spans[0].count, 5);
    // The same as first / 720 >= 92 / 400 without division: the span may start at most one source
    // row early, so at output row 166 or later.
    EXPECT_GE(spans[0].first * 400, 93 * 720 - 720);
    SharpScaler fresh;
    EXPECT_EQ(out, drawn(fresh, p, w, h));
    // With the last argument true, all rows are drawn again although nothing changed.
    EXPECT_EQ(scaler.draw(p, w, h, {}, bytes, w * 4, true), (std::vector<RowSpan>{{0, h}}));
}

TEST(SharpScaler, DrawsNothingForAnEmptyOrShortPicture) {
    SharpScaler scaler;
    Picture p;
    std::uint32_t pixel = 0;
    EXPECT_TRUE(scaler.draw(p, 1, 1, {}, reinterpret_cast<std::uint8_t*>(&pixel), 4, true).empty());
    p.width = p.height = 2;
    // A 2x2 picture needs 12 bytes and gets 3, so the scaler has to compare the buffer with the
    // stated size before reading pixels.
    p.rgb.resize(3);
    EXPECT_TRUE(scaler.draw(p, 1, 1, {}, reinterpret_cast<std::uint8_t*>(&pixel), 4, true).empty());
}

}  // namespace
