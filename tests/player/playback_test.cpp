// Playback on the virtual clock: which frame is on the screen at which machine time, the passes,
// the keys, step back, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "player/overlay.h"
#include "player/playback.h"
#include "player_support.h"

using namespace player_test;

namespace {

// An input script of shots and keys at machine times (ms).
struct Script {
    std::multimap<int, std::string> lines;
    Script& shot(int ms) {
        lines.emplace(ms, "shot s" + std::to_string(ms));
        return *this;
    }
    Script& shots(std::initializer_list<int> times) {
        for (int ms : times) shot(ms);
        return *this;
    }
    Script& key(int ms, const std::string& names) {
        lines.emplace(ms, "key " + names);
        return *this;
    }
    // Lines of "<ms> <action>".
    Script& linesOf(const std::string& text) {
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = text.substr(start, end - start);
            const std::size_t blank = line.find(' ');
            lines.emplace(std::stoi(line.substr(0, blank)), line.substr(blank + 1));
        }
        return *this;
    }
    std::string text() const {
        std::string out;
        for (const auto& [ms, line] : lines) out += std::to_string(ms) + " " + line + "\n";
        return out;
    }
};

struct Watched {
    PlayResult result;
    std::map<int, int> frames;       // shot time -> frame on the screen (absent: already ended)
    std::map<int, std::string> bar;  // shot time -> the bar's frame number field
};

Watched watch(const ScratchFolder& scratch, const std::vector<std::string>& arguments,
              const Script& script, int barY = 194) {
    Watched watched;
    watched.result = runPlayer(scratch, arguments, scripted(script.text()));
    for (const auto& [ms, line] : script.lines) {
        if (line.rfind("shot", 0) != 0) continue;
        const std::string name = "s" + std::to_string(ms);
        if (!std::filesystem::exists(scratch.file(name + ".png"))) continue;
        const image::Picture picture = shot(scratch, name);
        watched.frames[ms] = frameShown(picture);
        if (picture.width == 320) watched.bar[ms] = readText(picture, 290, barY, 5);
    }
    return watched;
}

// Runs the player with a shot at each time of `frameAt` and the script lines `keys`.
PlayResult runWithShots(const ScratchFolder& scratch, const std::vector<std::string>& arguments,
                        const std::map<int, int>& frameAt, const std::string& keys) {
    Script script;
    for (const auto& [ms, frame] : frameAt) script.shot(ms);
    return runPlayer(scratch, arguments, scripted(script.linesOf(keys).text()));
}

// Frames of 100 ticks (7/70 s) last 97.7 ms of machine time; playback starts about 9 ms in
// (the colour table written for frame 1 and read for the bar colours), so frame 2 is on the
// screen from 9 to 107 ms, frame 3 to 205, frame 4 to 303 and the ring frame to 400.
std::vector<std::uint8_t> fourFrames() {
    return makeAnimation(4, flic::Format::Fli, 7);
}

struct TimingCase {
    const char* name;
    std::vector<std::uint8_t> (*file)();
    std::vector<std::string> arguments;
    std::map<int, int> frameAt;  // shot time -> frame; 0 for "already ended"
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
        const bool taken = std::filesystem::exists(scratch.file(name + ".png"));
        if (frame == 0) {
            EXPECT_FALSE(taken) << "still playing at " << ms << " ms";
        } else {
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

TEST(HeaderBar, ShowsDelayAndFrameNumberWithTheRingFrameAsOne) {
    ScratchFolder scratch;
    scratch.write("anim.fli", fourFrames());
    for (const auto& [option, y] : {std::pair{"-h", 194}, std::pair{"-hT", 0}}) {
        const Watched w =
            watch(scratch, {"anim", "-m1", option}, Script().shots({50, 150, 250, 350}), y);
        EXPECT_EQ(w.bar.at(50), "    2");
        EXPECT_EQ(w.bar.at(150), "    3");
        EXPECT_EQ(w.bar.at(250), "    4");
        EXPECT_EQ(w.bar.at(350), "    1");
        const image::Picture picture = shot(scratch, "s150");
        EXPECT_EQ(readText(picture, 0, y, 23), "Frame delay (\x7Fs):   100");
        EXPECT_EQ(readText(picture, 236, y, 14), "Frame #:     3");
        EXPECT_EQ(frameShown(picture, 5, y == 0 ? 199 : 0), 3) << "the other end of the screen";
    }
}

TEST(HeaderBar, StaysWhiteOnBlackWhenTheColoursSwap) {
    ScratchFolder scratch;
    // Frame 3 swaps entries 0 (black) and 15 (white).
    auto swapped = [](int k) {
        auto levels = basePalette();
        if (k >= 3)
            for (int c = 0; c < 3; ++c) std::swap(levels[c], levels[45 + c]);
        return levels;
    };
    scratch.write("anim.fli", makeAnimation(4, flic::Format::Fli, 7, swapped));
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

struct DamageCase {
    const char* name;
    void (*damage)(std::vector<std::uint8_t>& file);
    const char* error;  // nullptr: plays
};

class OddFiles : public testing::TestWithParam<DamageCase> {};

TEST_P(OddFiles, EndWithAMessageOrPlay) {
    const DamageCase& c = GetParam();
    auto file = fourFrames();
    c.damage(file);
    ScratchFolder scratch;
    scratch.write("anim.fli", file);
    for (const char* xms : {"-c", "-d"}) {
        const PlayResult result =
            runPlayer(scratch, {"anim", "-m2", "-t10", xms}, scripted("5000 key Esc\n"));
        const std::string tail = result.out.substr(result.out.rfind("\n\n") + 2);
        EXPECT_EQ(result.status, c.error ? 1 : 0) << xms;
        EXPECT_EQ(tail, c.error ? std::string("ERROR!  ") + c.error + "\n" : "") << xms;
        EXPECT_EQ(result.modeAfter, 0x03);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OddFiles,
    testing::Values(DamageCase{"RecordLargerThanTheFrameBuffer",
                               [](auto& f) { put32(f, recordOffsets(f)[1], 65534 + 17); },
                               player::message::damaged},
                    DamageCase{"NoFrameAtAll",
                               [](auto& f) {
                                   f.resize(flic::headerSize + 10);
                                   put32(f, 0, 138);
                               },
                               player::message::damaged},
                    DamageCase{"UnknownChunk",
                               [](auto& f) { put16(f, recordOffsets(f)[2] + 16 + 4, 25); },
                               player::message::unknownChunk},
                    DamageCase{"PrefixRecordBeforeFrameOne",
                               [](auto& f) {
                                   std::vector<std::uint8_t> prefix(40, 0);
                                   put32(prefix, 0, 40);
                                   put16(prefix, 4, flic::prefixType);
                                   f.insert(f.begin() + flic::headerSize, prefix.begin(),
                                            prefix.end());
                                   put32(f, 0, static_cast<std::uint32_t>(f.size()));
                               },
                               nullptr},
                    DamageCase{"EndsInsideTheRingFrame", [](auto& f) { f.pop_back(); }, nullptr},
                    DamageCase{"FewerFramesThanTheHeaderSays",
                               [](auto& f) { f.resize(recordOffsets(f)[2]); }, nullptr},
                    DamageCase{"EmptyFrameRecord",
                               [](auto& f) {
                                   const std::size_t at = recordOffsets(f)[1],
                                                     end = recordOffsets(f)[2];
                                   f.erase(f.begin() + static_cast<std::ptrdiff_t>(at + 16),
                                           f.begin() + static_cast<std::ptrdiff_t>(end));
                                   put32(f, at, 16);
                                   put32(f, 0, static_cast<std::uint32_t>(f.size()));
                               },
                               nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A last record cut short inside its data is damaged: the packet it cuts is dropped, and the
// disk (-d) and the copy in extended memory show the same picture.
TEST(LastRecordCutShort, EverySourceShowsTheSamePicture) {
    auto file = fourFrames();
    // The ring frame becomes a DELTA_FLI that repeats white over ten pixels of line 100, and
    // the file ends before the byte it repeats.
    file.resize(recordOffsets(file).back());
    const std::vector<std::uint8_t> ring = {30, 0,  0, 0, 0xFA, 0xF1, 1, 0,   0, 0, 0, 0, 0, 0,   0,
                                            0,  14, 0, 0, 0,    12,   0, 100, 0, 1, 0, 1, 0, 0xF6};
    file.insert(file.end(), ring.begin(), ring.end());
    put32(file, 0, static_cast<std::uint32_t>(file.size()));
    ASSERT_EQ(file.size() % 2, 1u);
    std::map<std::string, image::Picture> shown;
    for (const char* source : {"-d", "-c"}) {
        ScratchFolder scratch;
        scratch.write("anim.fli", file);
        const PlayResult result =
            runPlayer(scratch, {"anim", "-m1", source}, scripted("350 shot ring\n"));
        EXPECT_EQ(result.status, 0) << source;
        shown[source] = shot(scratch, "ring");
        EXPECT_EQ(frameShown(shown[source], 5, 100), 4) << source << ": the cut packet is dropped";
    }
    EXPECT_TRUE(shown["-d"].rgb == shown["-c"].rgb) << "the two pictures differ";
}

// Bytes changed at random never make the player crash, hang or leave mode 13h on.
TEST(DamagedAtRandom, EndsEveryTime) {
    const auto original = makeAnimation(3, flic::Format::Flc, 10);
    ScratchFolder scratch;
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 40; ++round) {
        auto file = original;
        for (int i = 0; i < 1 + round % 5; ++i)
            file[flic::headerSize + next() % (file.size() - flic::headerSize)] =
                static_cast<std::uint8_t>(next() >> 16);
        scratch.write("anim.flc", file);
        const PlayResult result = runPlayer(
            scratch, {"anim", "-m2", "-t0", round % 2 ? "-d" : "-c"}, scripted("5000 key Esc\n"));
        EXPECT_TRUE(result.status == 0 || result.status == 1) << round;
        EXPECT_EQ(result.modeAfter, 0x03) << round;
    }
}

}  // namespace

namespace {

// A 640x480 frame whose every pixel tells where it is; the parts past the screen's 320x200
// corner hold an index the corner never shows.
flic::Frame wideFrame(int k) {
    flic::Frame frame;
    for (int i = 0; i < 256; ++i) {
        frame.palette[i * 3] = static_cast<std::uint8_t>(i % 64);
        frame.palette[i * 3 + 1] = static_cast<std::uint8_t>(i * 7 % 64);
        frame.palette[i * 3 + 2] = static_cast<std::uint8_t>(i * 13 % 64);
    }
    frame.pixels.resize(640 * 480);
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
    for (const auto& [ms, k] : {std::pair{50, 2}, std::pair{150, 1}}) {
        SCOPED_TRACE(ms);
        const image::Picture picture = shot(scratch, "s" + std::to_string(ms));
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 200);
        const flic::Frame expected = wideFrame(k);
        int wrong = 0;
        for (int y = 6; y < 200; ++y)  // below the bar
            for (int x = 0; x < 320; ++x) {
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
