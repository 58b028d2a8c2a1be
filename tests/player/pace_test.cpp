// The header bar hidden or shown, playback keeps the same pace: a hidden bar's re-colouring
// takes its machine time without reading the colour table, and the colours it shows when it
// comes up are those it would have had all along.
#include "player_support.h"

namespace {

using namespace player_test;

// Frame k moves the darkest and the brightest entry, so the bar's colours change every frame.
std::array<std::uint8_t, 768> movingEnds(int k) {
    auto levels = basePalette();
    for (int c = 0; c < 3; ++c) {
        std::swap(levels[c], levels[(100 + k) * 3 + c]);
        std::swap(levels[45 + c], levels[(150 + k) * 3 + c]);
    }
    return levels;
}

bool sameOutsideTheBar(const image::Picture& a, const image::Picture& b) {
    if (a.width != b.width || a.height != b.height) return false;
    const std::size_t barStart = static_cast<std::size_t>(194) * 320 * 3;
    return std::equal(a.rgb.begin(), a.rgb.begin() + static_cast<std::ptrdiff_t>(barStart),
                      b.rgb.begin());
}

TEST(Pace, TheSameWithTheBarHiddenOrShown) {
    const auto file = makeAnimation(12, flic::Format::Fli, 5, movingEnds);
    // Shots while one run hides the bar, then the hidden run shows it with H.
    const std::string script =
        "100 shot a\n+230 shot b\n+310 shot c\n+20 key h\n+150 shot d\n+333 shot e\n";
    ScratchFolder hidden, shown;
    hidden.write("anim.fli", file);
    shown.write("anim.fli", file);
    const PlayResult h = runPlayer(hidden, {"anim", "-m2"}, scripted(script));
    const PlayResult s = runPlayer(shown, {"anim", "-m2", "-h"}, scripted(script));
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(h.endMs, s.endMs) << "the same machine time to the end";
    for (const char* name : {"a", "b", "c"}) {
        const image::Picture ph = shot(hidden, name), ps = shot(shown, name);
        EXPECT_EQ(frameShown(ph), frameShown(ps)) << name;
        EXPECT_TRUE(sameOutsideTheBar(ph, ps)) << name;
    }
    // Once shown, the bar has the colours of the frame on the screen: white text on black.
    for (const char* name : {"d", "e"}) {
        const image::Picture picture = shot(hidden, name);
        const std::uint8_t* ink = picture.pixel(0, 194);  // the F of "Frame"
        const std::uint8_t* paper = picture.pixel(5, 194);
        EXPECT_EQ(std::vector<int>(ink, ink + 3), (std::vector<int>{255, 255, 255})) << name;
        EXPECT_EQ(std::vector<int>(paper, paper + 3), (std::vector<int>{0, 0, 0})) << name;
        EXPECT_EQ(frameShown(picture), frameShown(shot(shown, name))) << name;
    }
}

}  // namespace
