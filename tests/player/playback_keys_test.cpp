// The player's keys during playback: the delay, pause, the header bar, step back with the colours
// it passes, and the file information box.
#include <gtest/gtest.h>

#include <map>

#include "playback_support.h"
#include "player/overlay.h"
#include "player/playback.h"

using namespace playback_test;

namespace {

TEST(Keys, DelayStepsDoubleAndStopAtTheEnds) {
    struct Case {
        char key;
        std::uint16_t delay, step, newDelay, newStep;
    };
    for (const Case& c :
         {Case{'+', 100, 1, 101, 2}, Case{'+', 101, 2, 103, 4}, Case{'+', 65530, 8, 65535, 1},
          Case{'+', 65533, 1, 65534, 2}, Case{'+', 65534, 1, 65535, 1},
          Case{'+', 5, 32768, 32773, 0}, Case{'-', 3, 4, 0, 1}, Case{'-', 4, 4, 0, 8},
          Case{'-', 100, 1, 99, 2}, Case{'-', 0, 1, 0, 1}, Case{'-', 40000, 32768, 7232, 0}}) {
        std::uint16_t delay = c.delay, step = c.step;
        if (c.key == '+')
            player::raiseDelay(delay, step);
        else
            player::lowerDelay(delay, step);
        EXPECT_EQ(delay, c.newDelay) << c.key << c.delay << "/" << c.step;
        EXPECT_EQ(step, c.newStep) << c.key << c.delay << "/" << c.step;
    }
}

TEST(Keys, PlusAndMinusOnConsecutiveFramesAccelerate) {
    struct Case {
        std::string keys;
        std::string closing;  // "" when the delay ends as it began
    };
    // Frame waits with -t100: 9..107, 107..206, then about 100 ms each.
    for (const Case& c : {Case{"50 key +\n150 key +\n250 key +\n350 key Esc\n", "107"},
                          Case{"50 key +\n150 key +\n350 key +\n450 key Esc\n", "104"},
                          Case{"50 key -\n150 key -\n250 key -\n350 key Esc\n", "93"},
                          Case{"50 key +\n150 key B\n250 key +\n350 key Esc\n", "102"},
                          Case{"50 key +\n250 key -\n350 key Esc\n", ""}}) {
        ScratchFolder scratch;
        scratch.write("anim.fli", fourFrames());
        const PlayResult result = runPlayer(scratch, {"anim", "-t100"}, scripted(c.keys));
        EXPECT_EQ(result.status, 0);
        const std::string expected =
            c.closing.empty() ? ""
                              : "Last timedelay while playing ANIM.FLI was " + c.closing + ".\n";
        const std::string tail = result.out.substr(result.out.rfind("\n\n") + 2);
        EXPECT_EQ(tail, expected) << c.keys;
    }
}

TEST(Keys, AnExtendedKeyGivesZeroThenItsScanCode) {
    ScratchFolder scratch;
    scratch.write("anim.fli", fourFrames());
    // Up is scan code 48h, the code of H: the bar appears, and h hides it again.
    const Watched w =
        watch(scratch, {"anim", "-m1"}, Script().key(50, "Up").shots({150, 350}).key(250, "h"));
    EXPECT_EQ(w.bar.at(150), "    3");
    EXPECT_NE(w.bar.at(350), "    1");
}

TEST(Keys, PauseSpaceAndP) {
    ScratchFolder scratch;
    scratch.write("anim.fli", fourFrames());
    // -p: paused after frame 2's wait; space shows frame 3 and pauses again; P plays on.
    const Watched paused = watch(scratch, {"anim", "-p", "-t100"},
                                 Script()
                                     .shots({300, 450, 600, 750, 850, 950})
                                     .key(400, "Space")
                                     .key(700, "p")
                                     .key(1000, "Esc"));
    EXPECT_EQ(paused.frames,
              (std::map<int, int>{{300, 2}, {450, 3}, {600, 3}, {750, 4}, {850, 1}, {950, 2}}));
    // P while playing: the pause starts after the next frame.
    const Watched later =
        watch(scratch, {"anim", "-t100"}, Script().key(50, "P").shots({400}).key(500, "Esc"));
    EXPECT_EQ(later.frames.at(400), 3);
    EXPECT_NEAR(static_cast<double>(later.result.endMs), 500, 1.0);
}

TEST(Keys, HidingTheBarPutsBackWhatWasUnderItAtTheStart) {
    ScratchFolder scratch;
    scratch.write("anim.fli", fourFrames());
    const Watched w = watch(scratch, {"anim", "-p", "-t100", "-h"},
                            Script().shot(250).key(300, "H").shot(350).key(400, "Esc"));
    EXPECT_EQ(w.bar.at(250), "    2");
    const image::Picture picture = shot(scratch, "s350");
    EXPECT_EQ(frameShown(picture, 5, 100), 2);
    EXPECT_EQ(frameShown(picture, 5, 197), 1);  // frame 1's rows, saved when playback began
}

struct StepBackCase {
    const char* name;
    bool ring;
    std::vector<std::string> arguments;
    std::string keys;
    std::map<int, int> frameAt;
    std::map<int, std::string> barAt;
    int endMs;
};

class StepBack : public testing::TestWithParam<StepBackCase> {};

TEST_P(StepBack, ShowsTheFrameBeforeAndPlaysOnFromIt) {
    const StepBackCase& c = GetParam();
    ScratchFolder scratch;
    const auto five = makeAnimation(5, flic::Format::Flc, 10);
    scratch.write("anim.flc", c.ring ? five : withoutRingFrame(five));
    const PlayResult result = runWithShots(scratch, c.arguments, c.frameAt, c.keys);
    EXPECT_EQ(result.status, 0);
    for (const auto& [ms, frame] : c.frameAt) {
        const image::Picture picture = shot(scratch, "s" + std::to_string(ms));
        EXPECT_EQ(frameShown(picture), frame) << ms;
        if (c.barAt.count(ms)) {
            EXPECT_EQ(readText(picture, 290, 194, 5), c.barAt.at(ms)) << ms;
        }
    }
    EXPECT_NEAR(static_cast<double>(result.endMs), c.endMs, 2.0);
}

// -p -t10: paused on frame 2 from about 19 ms; each space shows one frame more.
INSTANTIATE_TEST_SUITE_P(
    Table, StepBack,
    testing::Values(
        StepBackCase{"FromFiveAndFromOne",
                     true,
                     {"anim", "-p", "-h"},
                     "100 key Space\n200 key Space\n300 key Space\n400 key B\n500 key Space\n"
                     "600 key Space\n700 key B\n800 key Space\n900 key Space\n1000 key Esc\n",
                     {{350, 5}, {450, 4}, {550, 5}, {650, 1}, {750, 5}, {850, 1}, {950, 2}},
                     {{450, "    4"}, {650, "    1"}, {750, "    5"}, {850, "    1"}},
                     1000},
        // Without a ring frame, going back from frame 1 returns into the pass already counted:
        // -m2 ends after two more passes' worth of frames, not at once.
        StepBackCase{"WithoutRingFrame",
                     false,
                     {"anim", "-p", "-m2", "-h"},
                     "100 key Space\n200 key Space\n300 key Space\n400 key Space\n500 key B\n"
                     "600 key Space\n700 key Space\n800 key Space\n900 key Space\n1000 key "
                     "Space\n1100 key Space\n",
                     {{350, 5}, {450, 1}, {550, 5}, {650, 1}, {750, 2}, {1050, 5}},
                     {{450, "    1"}, {550, "    5"}, {650, "    1"}},
                     1100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StepBackColours, GoingBackBeforeAColourChangeRestoresTheColours) {
    ScratchFolder scratch;
    // Frames 3 and 4 give frame 2's colour another green and swap black and white.
    auto changed = [](int k) {
        auto levels = basePalette();
        if (k >= 3) {
            levels[frameIndex(2) * 3 + 1] = 50;
            for (int c = 0; c < 3; ++c) std::swap(levels[c], levels[45 + c]);
        }
        return levels;
    };
    scratch.write("anim.fli", makeAnimation(4, flic::Format::Fli, 1, changed));
    const Watched w = watch(scratch, {"anim", "-p", "-h"},
                            Script()
                                .key(100, "Space")
                                .key(200, "Space")
                                .key(300, "B")
                                .key(400, "B")
                                .shots({250, 350, 450})
                                .key(500, "Esc"));
    EXPECT_EQ(w.frames, (std::map<int, int>{{250, 4}, {350, 3}, {450, 2}}));
    const image::Picture two = shot(scratch, "s450");
    EXPECT_EQ(level(two.pixel(5, 100)[1]), 30) << "frame 1's colours again";
    // The bar follows the colours back: still white text on black.
    for (int ms : {250, 450}) {
        const image::Picture picture = shot(scratch, "s" + std::to_string(ms));
        EXPECT_EQ(picture.pixel(0, 194)[0], 255) << ms;
        EXPECT_EQ(picture.pixel(5, 194)[0], 0) << ms;
    }
}

// Going back from frame 1 round to the last frame passes a colour change that playback has not
// reached yet: the last frame comes back in its own colours, and the bar follows them. From the
// disk (-d) and from the copy in extended memory alike.
TEST(StepBackColours, GoingBackRoundToTheLastFrameTakesItsColours) {
    // Frames 3 to 5 give frame 5's colour another green and swap black and white.
    auto changed = [](int k) {
        auto levels = basePalette();
        if (k >= 3) {
            levels[frameIndex(5) * 3 + 1] = 50;
            for (int c = 0; c < 3; ++c) std::swap(levels[c], levels[45 + c]);
        }
        return levels;
    };
    const auto file = makeAnimation(5, flic::Format::Flc, 1, changed);
    for (const char* source : {"-d", "-c"}) {
        SCOPED_TRACE(source);
        ScratchFolder scratch;
        scratch.write("anim.flc", file);
        // Paused on frame 2, back to frame 1, back round to frame 5, then on to the ring frame.
        const Watched w = watch(scratch, {"anim", "-p", "-h", source},
                                Script()
                                    .key(100, "B")
                                    .key(200, "B")
                                    .key(300, "Space")
                                    .shots({150, 250, 350})
                                    .key(400, "Esc"));
        EXPECT_EQ(w.frames, (std::map<int, int>{{150, 1}, {250, 5}, {350, 1}}));
        EXPECT_EQ(w.bar,
                  (std::map<int, std::string>{{150, "    1"}, {250, "    5"}, {350, "    1"}}));
        const auto green = [&](int ms) {
            return level(shot(scratch, "s" + std::to_string(ms)).pixel(5, 100)[1]);
        };
        EXPECT_EQ(green(250), 50) << "frame 5 in its own colours";
        EXPECT_EQ(green(350), 30) << "the ring frame brings frame 1's colours back";
        for (int ms : {150, 250, 350}) {
            const image::Picture picture = shot(scratch, "s" + std::to_string(ms));
            EXPECT_EQ(picture.pixel(0, 194)[0], 255) << ms;  // white text
            EXPECT_EQ(picture.pixel(5, 194)[0], 0) << ms;    // on black
        }
    }
}

int boxXAt(int x) {
    return player::boxX + x;
}
int boxYAt(int y) {
    return player::boxY + y;
}

TEST(InfoBox, ShowsTheFileUntilAKeyThatDoesNothingElse) {
    ScratchFolder scratch;
    scratch.write("abcdefgh.fli", fourFrames());
    const Watched w = watch(scratch, {"ABCDEFGH", "-t100"},
                            Script()
                                .key(45, "+")
                                .key(50, "I")
                                .shots({150, 250, 350})
                                .key(200, "Space")
                                .key(400, "Esc"));
    const image::Picture box = shot(scratch, "s150");
    EXPECT_EQ(readText(box, boxXAt(41), boxYAt(5), 21), ">> FILEINFORMATION <<");
    EXPECT_EQ(readText(box, boxXAt(131), boxYAt(14), 12), "ABCDEFGH.FLI");
    EXPECT_EQ(readText(box, boxXAt(5), boxYAt(42), 33),
              "Original delay (\x7Fs):" + std::string(10, ' ') + "100");
    EXPECT_EQ(frameShown(box, 5, 100), 2);
    // Space closed the box without pausing; the + before the I did not count.
    EXPECT_EQ(w.frames.at(250), 3);
    EXPECT_EQ(w.frames.at(350), 4);
    EXPECT_EQ(w.result.out.find("Last timedelay"), std::string::npos);
}

}  // namespace
