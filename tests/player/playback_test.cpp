// Playback on the virtual clock: which frame is on the screen at which machine time, the passes,
// the header bar, and files of other sizes.
#include <gtest/gtest.h>

#include <map>

#include "playback_support.h"

using namespace playback_test;

namespace {

// A row describes one run of the player: the test writes the bytes from `file` as anim.fli, plays
// them with `arguments`, takes a shot at each time in `frameAt` and holds the frame seen there
// against the number given. The machine time at the player's return must then be close to `endMs`.
struct TimingCase {
    const char* name;
    // A plain function pointer, so a lambda in the table must not capture; the animation is built
    // only when its test runs.
    std::vector<std::uint8_t> (*file)();
    std::vector<std::string> arguments;
    std::map<int, int> frameAt;  // shot time -> frame; 0 for "already ended"
    // Each line has to end in \n, because linesOf drops a last line without one.
    std::string keys;            // extra script lines
    int endMs;
};

class Timing : public testing::TestWithParam<TimingCase> {};

TEST_P(Timing, FramesFollowTheDelayOnMachineTime) {
    const TimingCase& c = GetParam();
    ScratchFolder scratch;
    scratch.write("anim.fli", c.file());
    const PlayResult result = runWithShots(scratch, c.arguments, c.frameAt, c.keys);
    EXPECT_EQ(result.status, 0);
    for (const auto& [ms, frame] : c.frameAt) {
        const std::string name = "s" + std::to_string(ms);
        // A shot due after the player has returned leaves no file, so a missing file is how the
        // end of playback shows.
        const bool taken = std::filesystem::exists(scratch.file(name + ".png"));
        if (frame == 0) {
            EXPECT_FALSE(taken) << "still playing at " << ms << " ms";
        } else {
            // ASSERT stops here, since the next check has to read the file.
            ASSERT_TRUE(taken) << "ended before " << ms << " ms";
            EXPECT_EQ(frameShown(shot(scratch, name)), frame) << "at " << ms << " ms";
        }
    }
    EXPECT_NEAR(static_cast<double>(result.endMs), c.endMs, 5.0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Timing,
    testing::Values(TimingCase{"FileSpeedThenRingFrame",
                               fourFrames,
                               {"anim", "-m1"},
                               {{50, 2}, {150, 3}, {250, 4}, {350, 1}, {450, 0}},
                               "",
                               400},
                    TimingCase{"DelayGiven",
                               fourFrames,
                               {"anim", "-m1", "-t50"},
                               {{30, 2}, {80, 3}, {130, 4}, {180, 1}, {250, 0}},
                               "",
                               205},
                    TimingCase{"FlcSpeedInMilliseconds",
                               [] { return makeAnimation(4, flic::Format::Flc, 200); },
                               {"anim.fli", "-m1"},
                               {{100, 2}, {300, 3}, {500, 4}, {700, 1}, {850, 0}},
                               "",
                               791},
                    TimingCase{"TwoPasses",
                               fourFrames,
                               {"anim", "-m2"},
                               {{350, 1}, {450, 2}, {750, 1}, {850, 0}},
                               "",
                               790},
                    TimingCase{"WithoutRingFramePassEndsOnLastFrame",
                               [] { return withoutRingFrame(fourFrames()); },
                               {"anim", "-m1"},
                               {{50, 2}, {150, 3}, {250, 4}, {350, 0}},
                               "",
                               302},
                    TimingCase{"WithoutRingFrameNextPassStartsAtFrameOne",
                               [] { return withoutRingFrame(fourFrames()); },
                               {"anim", "-m2", "-d"},
                               {{250, 4}, {350, 1}, {450, 2}, {650, 4}, {750, 0}},
                               "",
                               702},  // frame 1's colours again
                    TimingCase{"OneFrameStaysUntilEsc",
                               [] { return makeAnimation(1, flic::Format::Fli, 7); },
                               {"anim", "-m1"},
                               {{50, 1}, {2000, 1}},
                               "3000 key Esc\n",
                               3000},
                    TimingCase{"NoDelay", fourFrames, {"anim", "-m3", "-t0"}, {{100, 0}}, "", 19},
                    TimingCase{"EscEndsTheWaitAtOnce",
                               fourFrames,
                               {"anim", "-t60000"},
                               {{500, 2}},
                               "1000 key Esc\n",
                               1000},
                    TimingCase{
                        "EscAfterNoDelay", fourFrames, {"anim", "-t0"}, {}, "100 key Esc\n", 100}),
    [](const auto& info) { return std::string(info.param.name); });

// Four frames and -m1 put frames 2, 3, 4 and the ring frame under the shots, so the last number
// must be 1 and not 5.
TEST(HeaderBar, ShowsDelayAndFrameNumberWithTheRingFrameAsOne) {
    ScratchFolder scratch;
    scratch.write("anim.fli", fourFrames());
    // The glyphs are 6 pixels high, so the bottom bar starts at row 200 - 6 = 194 and the top one
    // at row 0.
    for (const auto& [option, y] : {std::pair{"-h", 194}, std::pair{"-hT", 0}}) {
        // Both options use the same shot names in one folder, so all reading of a run's shots
        // stays inside its turn of the loop.
        const Watched w =
            watch(scratch, {"anim", "-m1", option}, Script().shots({50, 150, 250, 350}), y);
        // at() throws when the shot was not taken, where [] would not compile on a const map
        // entry. The field is five characters, padded on the left.
        EXPECT_EQ(w.bar.at(50), "    2");
        EXPECT_EQ(w.bar.at(150), "    3");
        EXPECT_EQ(w.bar.at(250), "    4");
        EXPECT_EQ(w.bar.at(350), "    1");
        const image::Picture picture = shot(scratch, "s150");
        // readText gives \x7F for glyph 127. The escape ends before the s, which is no hex digit.
        EXPECT_EQ(readText(picture, 0, y, 23), "Frame delay (\x7Fs):   100");
        // The text runs to the right edge: 236 + 14 * 6 = 320. The five characters that watch()
        // reads at x = 290 are its last ones.
        EXPECT_EQ(readText(picture, 236, y, 14), "Frame #:     3");
        EXPECT_EQ(frameShown(picture, 5, y == 0 ? 199 : 0), 3) << "the other end of the screen";
    }
}

// The bar has to pick its colours anew when the palette changes: with fixed indices 15 on 0 it
// would turn black on white from frame 3 on.
TEST(HeaderBar, StaysWhiteOnBlackWhenTheColoursSwap) {
    ScratchFolder scratch;
    // Frame 3 swaps entries 0 (black) and 15 (white).
    auto swapped = [](int k) {
        auto levels = basePalette();
        // The swap holds for frame 4 too. Entry 15 starts at byte 15 * 3 = 45.
        if (k >= 3)
            for (int c = 0; c < 3; ++c) std::swap(levels[c], levels[45 + c]);
        return levels;
    };
    scratch.write("anim.fli", makeAnimation(4, flic::Format::Fli, 7, swapped));
    // At 50 ms frame 2 is up, before the swap; at 250 ms frame 4 is, after it.
    const Watched w = watch(scratch, {"anim", "-m1", "-h"}, Script().shots({50, 250}));
    for (int ms : {50, 250}) {
        const image::Picture picture = shot(scratch, "s" + std::to_string(ms));
        const std::uint8_t* ink = picture.pixel(0, 194);  // the F of "Frame"
        const std::uint8_t* paper = picture.pixel(5, 194);
        EXPECT_EQ(std::vector<int>(ink, ink + 3), (std::vector<int>{255, 255, 255})) << ms;
        EXPECT_EQ(std::vector<int>(paper, paper + 3), (std::vector<int>{0, 0, 0})) << ms;
    }
    EXPECT_EQ(w.bar.at(250), "    4");
}

}  // namespace

namespace {

// A 640x480 frame whose every pixel tells where it is; the parts past the screen's 320x200
// corner hold an index the corner never shows.
flic::Frame wideFrame(int k) {
    flic::Frame frame;
    // Red equals the index for 1 to 60, the range used in the corner, so no two of those indices
    // share a colour.
    for (int i = 0; i < 256; ++i) {
        frame.palette[i * 3] = static_cast<std::uint8_t>(i % 64);
        frame.palette[i * 3 + 1] = static_cast<std::uint8_t>(i * 7 % 64);
        frame.palette[i * 3 + 2] = static_cast<std::uint8_t>(i * 13 % 64);
    }
    frame.pixels.resize(640 * 480);
    // The index steps every 4 columns and 3 rows and moves by 7 with k: the top-left pixel is 8 in
    // frame 1 and 15 in frame 2. A shifted picture or the wrong frame therefore shows up as wrong
    // colours.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            frame.pixels[y * 640 + x] =
                x >= 320 || y >= 200 ? 250
                                     : static_cast<std::uint8_t>(1 + (x / 4 + y / 3 + 7 * k) % 60);
    return frame;
}

}  // namespace

// With the size check off, a 640x480 file is decoded at its size: the screen shows the
// top-left corner of each frame, with the header bar over it as at 320x200.
TEST(OtherSizes, SizeCheckOffShowsTheTopLeftCorner) {
    ScratchFolder scratch;
    const std::vector<flic::Frame> frames = {wideFrame(1), wideFrame(2)};
    scratch.write("wide.fli", flic::encode(frames, flic::Format::Fli, 7, flic::Size{640, 480}));
    const Watched w = watch(scratch, {"wide", "-s", "-m1", "-hT"}, Script().shots({50, 150}), 0);
    EXPECT_EQ(w.result.status, 0);
    // Frame 2 comes first and the ring frame, equal to frame 1, follows from about 107 ms.
    for (const auto& [ms, k] : {std::pair{50, 2}, std::pair{150, 1}}) {
        SCOPED_TRACE(ms);
        const image::Picture picture = shot(scratch, "s" + std::to_string(ms));
        // The loop below indexes the picture as 320 by 200, so another size must stop the test
        // here.
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 200);
        const flic::Frame expected = wideFrame(k);
        // Mismatches are counted, so a bad picture gives one failure and not thousands.
        int wrong = 0;
        for (int y = 6; y < 200; ++y)  // below the bar
            for (int x = 0; x < 320; ++x) {
                // Rows are 640 pixels apart in the source but 320 on the screen.
                const std::uint8_t index = expected.pixels[y * 640 + x];
                const std::uint8_t* rgb = picture.rgb.data() + (y * 320 + x) * 3;
                for (int c = 0; c < 3; ++c)
                    wrong += level(rgb[c]) != expected.palette[index * 3 + c];
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(readText(picture, 236, 0, 14), ms == 50 ? "Frame #:     2" : "Frame #:     1");
    }
    // Without -s the size is refused as before.
    const PlayResult refused = runPlayer(scratch, {"wide", "-m1"});
    EXPECT_NE(refused.out.find("Only flXs of 320x200x256 are supported."), std::string::npos)
        << refused.out;
}
