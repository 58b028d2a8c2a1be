// Where the window puts the picture, and the geometry strings handed to child programs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/backends/sdl/window_layout.h"

namespace {

using platform::sdl::Factors;
using platform::sdl::Rect;
using platform::sdl::WindowGeometry;

TEST(WindowGeometry, ReadsWhatItWrites) {
    for (const char* text : {"10,20,640,480,0", "-1280,0,960,720,1", "0,0,1,1,0"}) {
        const std::optional<WindowGeometry> g = platform::sdl::parseGeometry(text);
        // Stops here on a failed parse, since the next line dereferences the optional.
        ASSERT_TRUE(g) << text;
        EXPECT_EQ(platform::sdl::formatGeometry(*g), text);
    }
    // The round trip alone would still pass if reading and writing swapped the same two fields, so
    // this pins each number to its place and the last one to the flag.
    const auto g = platform::sdl::parseGeometry("-5,7,800,600,1");
    ASSERT_TRUE(g);
    EXPECT_EQ(*g, (WindowGeometry{{-5, 7, 800, 600}, true}));
}

// Exactly five fields, a flag of 0 or 1, sizes above zero, and no stray spaces or trailing comma;
// only the position may be negative.
TEST(WindowGeometry, RejectsMalformedStrings) {
    for (const char* text : {"", "1,2,3,4", "1,2,3,4,0,", "1,2,3,4,2", "1,2,0,4,0", "1,2,3,-4,0",
                             "a,2,3,4,0", "1, 2,3,4,0", "1,2,3,4,0 "}) {
        EXPECT_FALSE(platform::sdl::parseGeometry(text)) << '"' << text << '"';
    }
}

struct FitCase {
    // `aspectHeight` is the height that gives `width` its shown shape, not the row count: 240 for
    // the 200 rows of 13h.
    int outW, outH, width, aspectHeight;
    Rect expected;
};

TEST(FitPicture, KeepsTheShownShapeCentredWithBlackBorders) {
    const FitCase cases[] = {
        {640, 480, 320, 240, {0, 0, 640, 480}},      // 13h in its own shape
        {800, 480, 320, 240, {80, 0, 640, 480}},     // wide window: borders left and right
        {640, 600, 320, 240, {0, 60, 640, 480}},     // tall window: borders above and below
        {1000, 700, 320, 240, {33, 0, 933, 700}},    // no whole multiple fits
        {1280, 1024, 640, 480, {0, 32, 1280, 960}},  // mode 12h on a 5:4 desktop
        {640, 480, 640, 480, {0, 0, 640, 480}},      // text mode's shape
    };
    for (const FitCase& c : cases) {
        EXPECT_EQ(platform::sdl::fitPicture(c.outW, c.outH, c.width, c.aspectHeight), c.expected)
            << c.outW << "x" << c.outH;
    }
}

TEST(PrescaleFactors, AreTheSmallestWholeMultiplesThatCover) {
    EXPECT_EQ(platform::sdl::prescaleFactors({0, 0, 640, 480}, 320, 200, 0, 0), (Factors{2, 3}));
    // Each axis rounds up by itself: 933 / 320 is 2.9, so 3, and 700 / 200 is 3.5, so 4.
    EXPECT_EQ(platform::sdl::prescaleFactors({33, 0, 933, 700}, 320, 200, 0, 0), (Factors{3, 4}));
    EXPECT_EQ(platform::sdl::prescaleFactors({0, 0, 1280, 960}, 640, 480, 0, 0), (Factors{2, 2}));
    // A picture shown smaller than its own size still gets factor 1.
    EXPECT_EQ(platform::sdl::prescaleFactors({0, 0, 320, 240}, 640, 400, 0, 0), (Factors{1, 1}));
    // The last two arguments cap the enlarged size, 0 meaning no cap: 10 and 12 would cover, but
    // 1024 holds only 3 times 320 and 5 times 200.
    EXPECT_EQ(platform::sdl::prescaleFactors({0, 0, 3200, 2400}, 320, 200, 1024, 1024),
              (Factors{3, 5}));
}

TEST(DefaultScale, IsTheLargestMultipleThatFitsComfortably) {
    // 4 times 320x240 is 1280x960, which fits but fills the whole width, so 3 is chosen.
    EXPECT_EQ(platform::sdl::defaultScale(1280, 1024), 3);
    EXPECT_EQ(platform::sdl::defaultScale(1920, 1080), 3);
    EXPECT_EQ(platform::sdl::defaultScale(2560, 1440), 4);
    EXPECT_EQ(platform::sdl::defaultScale(800, 600), 2);
    EXPECT_EQ(platform::sdl::defaultScale(640, 480), 1);
    // Never below 1, even where 320x240 itself does not fit.
    EXPECT_EQ(platform::sdl::defaultScale(200, 100), 1);
}

}  // namespace
