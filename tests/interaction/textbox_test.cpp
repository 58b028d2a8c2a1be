/*
 * Runs TEXTBOX on the simulated machine and checks the dialogue box through its pixels, its
 * simulated time and the portrait number left in the state. The fixture first puts portrait files
 * in the rig's tree; a test then boots, with an optional script of timed keys and screenshots, and
 * shows a text. Timing checks mostly compare two runs, so that costs common to both cancel out.
 * Clock, screen and keyboard buffer belong to the rig and carry over from one show to the next
 * within a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/timing.h"
#include "game/graphics/blit.h"
#include "game/interaction/textbox.h"
#include "game/palette/fades.h"
#include "platform/machine/cost.h"
#include "tests/interaction/interaction_rig.h"
#include "tests/support/case_name.h"

namespace {

using interaction_test::expectedBox;
using interaction_test::imageFile;
using interaction_test::readBox;
using interaction_test::spriteFile;
using testing_pc::errorOf;

// Products with this need a 64-bit factor: 5000 ms is 5,000,000,000 ns, too big for a 32-bit int,
// hence the LL literals in the tests.
constexpr int msNs = 1'000'000;

// Portrait frame k of zoam is a 4 x 4 block of colour 200 + k.
std::uint8_t portraitColour(int frame) {
    // Frame 11 gives 211, so the values fit a byte. They stay clear of the capitals' codes, the
    // frame greys and the panel shades, which lets a single pixel tell which frame is showing.
    return static_cast<std::uint8_t>(200 + frame);
}

class Textbox : public testing::Test {
protected:
    // Frames 1 to 11 cover the numbers that the cue, letter and space cases expect. A test may
    // still replace or remove a file before it is shown.
    Textbox() {
        for (int frame = 1; frame <= 11; ++frame)
            rig.writeTree("pics/ZOAM" + std::to_string(frame) + ".pic",
                          spriteFile(4, 4, portraitColour(frame)));
    }
    // A test's own background must be painted after this call, which itself draws on the screen.
    void boot(const std::string& script = "") {
        rig.boot(script);
        game::BLASTCLS(rig.screen(), 16);
    }
    // The defaults leave the box up and skip the wait, so a test can read the screen on return and
    // needs no scripted key. An empty pic means no speaker: neither name plate nor portrait.
    void show(const std::string& text, const std::string& pic = "", const std::string& copy = "n",
              const std::string& paws = "n") {
        game::TEXTBOX(rig.state(), text, pic, copy, paws);
    }
    std::vector<std::uint8_t> screenCopy() { return {rig.screen().begin(), rig.screen().end()}; }
    // Measures an actual DELAY instead of multiplying milliseconds, so expectations include
    // whatever it costs beyond its nominal time. The measurement itself moves the rig's clock on.
    std::int64_t delayNs(float ms) {
        return rig.timeOf([&] { game::DELAY(rig.state().kernel, ms); });
    }
    interaction_test::Rig rig;
};

// A scene whose colours have every blue level: entry i has blue level i mod 64, and the
// screen shows the indices in a diagonal pattern.
void paintBlueScene(interaction_test::Rig& rig) {
    // The DAC moves to the next entry after three level writes, so one index write serves the
    // whole loop. Levels have 6 bits: i / 4 tops out at 63, and i % 64 runs through the blues four
    // times.
    rig.pc().dac().setWriteIndex(0);
    for (int i = 0; i < 256; ++i) {
        rig.pc().dac().writeData(static_cast<std::uint8_t>(i / 4));
        rig.pc().dac().writeData(0);
        rig.pc().dac().writeData(static_cast<std::uint8_t>(i % 64));
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            rig.screen()[static_cast<std::size_t>(y * 320 + x)] =
                static_cast<std::uint8_t>(x + 3 * y);
}

// Must stay the same formula as the fill in paintBlueScene. The cast wraps at 256: at (100, 150)
// the sum is 550, which gives index 38.
std::uint8_t sceneIndex(int x, int y) {
    return static_cast<std::uint8_t>(x + 3 * y);
}
// The index modulo 64 is the blue level, so (100, 150) has level 38, which falls in the band for
// shade 151.
std::uint8_t shadeOf(int x, int y) {
    return static_cast<std::uint8_t>(game::BLUESHADE(sceneIndex(x, y) % 64));
}

TEST_F(Textbox, ShadesThePanelAndNamePlateFromTheBlueLevelsOfWhatIsBeneath) {
    boot();
    paintBlueScene(rig);
    show("", "zoam");
    // The inside of the panel, one pixel in from its innermost frame. The text is empty, so no
    // glyph covers any of it and the whole area can be compared.
    for (int y = 139; y <= 179; ++y)
        for (int x = 5; x <= 315; ++x) ASSERT_EQ(rig.pixel(x, y), shadeOf(x, y)) << x << "," << y;
    // The plate's rows above and below the name, and its ends.
    for (int x = 72; x <= 157; ++x) {
        EXPECT_EQ(rig.pixel(x, 123), shadeOf(x, 123));
        EXPECT_EQ(rig.pixel(x, 132), shadeOf(x, 132));
    }
    EXPECT_EQ(rig.pixel(72, 127), shadeOf(72, 127));
    EXPECT_EQ(rig.pixel(157, 127), shadeOf(157, 127));
    // The portrait area keeps the scene until a frame is shown; the rest of the screen too.
    EXPECT_EQ(rig.pixel(30, 100), sceneIndex(30, 100));
    EXPECT_EQ(rig.pixel(200, 60), sceneIndex(200, 60));
    // Column 1 lies just outside the panel's outermost frame, which starts at x = 2.
    EXPECT_EQ(rig.pixel(1, 150), sceneIndex(1, 150));
}

TEST_F(Textbox, WithoutASpeakerOnlyThePanelIsShaded) {
    boot();
    paintBlueScene(rig);
    show("");
    EXPECT_EQ(rig.pixel(100, 150), shadeOf(100, 150));
    // Row 123 is the first inside the name plate, and is shaded when there is a speaker.
    EXPECT_EQ(rig.pixel(100, 123), sceneIndex(100, 123));
    EXPECT_EQ(rig.pixel(69, 120), sceneIndex(69, 120));  // no plate frame
    EXPECT_EQ(rig.pixel(2, 69), sceneIndex(2, 69));      // no portrait frame
}

struct Outline {
    int x1, y1, x2, y2;
    std::uint8_t colour;
};

TEST_F(Textbox, FramesPanelPlateAndPortraitInThreeGreys) {
    boot();
    show("", "zoam");
    // Each group grows outwards by one pixel, from grey 21 on the inside to 31 on the outside. The
    // middle grey differs: 26 for the panel, 25 for the plate and the portrait.
    const Outline outlines[] = {
        {4, 138, 316, 180, 21},  {3, 137, 317, 181, 26},  {2, 136, 318, 182, 31},   // panel
        {71, 122, 158, 133, 21}, {70, 121, 159, 134, 25}, {69, 120, 160, 135, 31},  // plate
        {4, 71, 66, 133, 21},    {3, 70, 67, 134, 25},    {2, 69, 68, 135, 31},     // portrait
    };
    for (const Outline& o : outlines) {
        const int mx = (o.x1 + o.x2) / 2, my = (o.y1 + o.y2) / 2;
        // Four corners and four edge midpoints; the panel's inner frame, for one, is probed at x =
        // 160 and y = 159. Only the first pair names its type, and the list takes its element type
        // from it.
        for (const auto& [x, y] : {std::pair{o.x1, o.y1},
                                   {o.x2, o.y1},
                                   {o.x1, o.y2},
                                   {o.x2, o.y2},
                                   {mx, o.y1},
                                   {mx, o.y2},
                                   {o.x1, my},
                                   {o.x2, my}})
            EXPECT_EQ(rig.pixel(x, y), o.colour) << "(" << x << ", " << y << ")";
    }
    EXPECT_EQ(readBox(screenCopy()).speaker, "ZOAM");
}

struct PenCase {
    int length;  // a text of this many As and then a B
    int bx, by;  // where the B lands
};

std::ostream& operator<<(std::ostream& out, const PenCase& c) {
    return out << c.length << " characters, then B at (" << c.bx << ", " << c.by << ")";
}

class TextboxPen : public Textbox, public testing::WithParamInterface<PenCase> {};

TEST_P(TextboxPen, BreaksLinesEvery38Characters) {
    boot();
    show(std::string(static_cast<std::size_t>(GetParam().length), 'a') + "b");
    // Glyph pixels carry the character's code as their colour and lower case is drawn as capitals,
    // so the b shows as 'B' at the top left of its cell. The next cell must still be plain shade.
    EXPECT_EQ(rig.pixel(GetParam().bx, GetParam().by), 'B');
    EXPECT_EQ(rig.pixel(GetParam().bx + 8, GetParam().by),
              game::BLUESHADE(interaction_test::testBlue));
}

INSTANTIATE_TEST_SUITE_P(Textbox, TextboxPen,
                         testing::Values(PenCase{0, 6, 140}, PenCase{37, 302, 140},
                                         PenCase{38, 6, 150}, PenCase{151, 302, 170}),
                         [](const auto& info) {
                             return std::to_string(info.param.length) + "_characters";
                         });

TEST_F(Textbox, TextPastTheFourthLineRunsBelowThePanel) {
    boot();
    // 4 * 38 = 152 letters fill the four lines, so the next one goes to y = 140 + 4 * 10 = 180,
    // the row of the panel's inner frame.
    show(std::string(152, 'a') + "bc");
    EXPECT_EQ(rig.pixel(6, 180), 'B');  // over the frame
    EXPECT_EQ(rig.pixel(14, 180), 'C');
}

struct CueCase {
    char code;
    int frame;
    float pauseMs;
};

std::ostream& operator<<(std::ostream& out, const CueCase& c) {
    return out << "code " << int(c.code) << ": frame " << c.frame << ", " << c.pauseMs << " ms";
}

class TextboxCue : public Textbox, public testing::WithParamInterface<CueCase> {};

TEST_P(TextboxCue, ShowsItsFrameAndPausesWithoutTakingRoom) {
    boot();
    const CueCase& cue = GetParam();
    // Both runs type the same letter, so the difference is the cue alone: its own pause plus the
    // delay and key poll of an ordinary character. Code 16 adds 250 ms and 25 ms this way. The
    // match is exact, so showing one more portrait must not cost simulated time.
    const std::int64_t plain = rig.timeOf([&] { show("a", "zoam"); });
    const std::int64_t cued = rig.timeOf([&] { show(std::string(1, cue.code) + "a", "zoam"); });
    EXPECT_EQ(cued - plain, delayNs(cue.pauseMs) + delayNs(25) + platform::cost::keyPollNs);
    EXPECT_EQ(rig.pixel(6, 140), 'A');  // the cue moved the pen nowhere
    EXPECT_EQ(rig.state().PICNUM, 2);   // the letter's frame came after the cue's

    // Shown alone, the cue's frame is the last one drawn. Opposite corners of its 4 x 4 block,
    // placed at (5, 72), are then checked.
    show(std::string(1, cue.code), "zoam");
    EXPECT_EQ(rig.state().PICNUM, cue.frame);
    EXPECT_EQ(rig.pixel(5, 72), portraitColour(cue.frame));
    EXPECT_EQ(rig.pixel(8, 75), portraitColour(cue.frame));

    // Without a speaker the pause is still taken, and no frame is shown.
    rig.state().PICNUM = 0;
    const std::int64_t silent = rig.timeOf([&] { show(""); });
    const std::int64_t silentCue = rig.timeOf([&] { show(std::string(1, cue.code)); });
    EXPECT_EQ(silentCue - silent, delayNs(cue.pauseMs) + delayNs(25) + platform::cost::keyPollNs);
    // The show with a speaker had left the cue's frame here, which is why it was zeroed before
    // these two runs.
    EXPECT_EQ(rig.state().PICNUM, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Textbox, TextboxCue,
    testing::Values(CueCase{16, 4, 250}, CueCase{17, 5, 250}, CueCase{18, 6, 2000},
                    CueCase{4, 7, 2500}, CueCase{5, 8, 2500}, CueCase{19, 9, 2000},
                    CueCase{20, 10, 50}, CueCase{21, 11, 50}, CueCase{3, 3, 3000}),
    [](const auto& info) { return "code_" + std::to_string(int(info.param.code)); });

struct FrameCase {
    const char* text;
    int frame;  // the portrait frame left showing
};

std::ostream& operator<<(std::ostream& out, const FrameCase& c) {
    out << "\"";
    // Codes outside printable ASCII come out as decimal escapes. The cast avoids a negative number
    // where char is signed: \xe9 prints as 233.
    for (const char ch : std::string(c.text))
        out << (ch >= ' ' && ch < 127 ? std::string(1, ch)
                                      : "\\" + std::to_string(static_cast<unsigned char>(ch)));
    return out << "\": frame " << c.frame;
}

class TextboxFrames : public Textbox, public testing::WithParamInterface<FrameCase> {};

TEST_P(TextboxFrames, LettersShowFrameTwoSpacesFrameOneOthersNoChange) {
    boot();
    show(GetParam().text, "zoam");
    EXPECT_EQ(rig.state().PICNUM, GetParam().frame);
    EXPECT_EQ(rig.pixel(6, 72), portraitColour(GetParam().frame));
}

// A leading space sets frame 1, so the effect of the second character shows: 2 means it counts as
// a letter, as the underscore does, and 1 means it changed nothing, as for { and code 233. In "a~"
// the frame is already 2, and the case checks that it stays so.
INSTANTIATE_TEST_SUITE_P(Textbox, TextboxFrames,
                         testing::Values(FrameCase{"a", 2}, FrameCase{"Z", 2}, FrameCase{"!", 2},
                                         FrameCase{"a ", 1}, FrameCase{" _", 2}, FrameCase{"a~", 2},
                                         FrameCase{" {", 1}, FrameCase{" \x7f", 1},
                                         FrameCase{" \xe9", 1}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so a text
                             // is spelled by its codes: "a " becomes codes_97_32.
                             std::string name = "codes";
                             for (const char c : std::string(info.param.text))
                                 name += "_" + std::to_string(static_cast<unsigned char>(c));
                             return name;
                         });

TEST_F(Textbox, PlainCharactersWaitTwentyFiveMillisecondsEach) {
    boot();
    const std::int64_t empty = rig.timeOf([&] { show(""); });
    // Eight letters, a space and a colon: the space and the punctuation wait as long as a letter
    // does.
    const std::int64_t ten = rig.timeOf([&] { show("abcde fgh:"); });
    EXPECT_EQ(ten - empty, 10 * (delayNs(25) + platform::cost::keyPollNs));
}

TEST_F(Textbox, AKeyWhileTypingDropsTheDelayForTheRestButTheBoxStillWaitsForANewKey) {
    const std::string text(60, 'a');
    boot();
    const std::int64_t unhurried = rig.timeOf([&] { show(text); });

    // A second rig gives the hurried run its own clock and script. Sixty letters need about 1500
    // ms; by 400 ms some 16 are out, so roughly 44 delays are dropped, between the bounds of 40
    // and 60 below.
    interaction_test::Rig hurried;
    hurried.boot("400 key x\n5000 key Enter\n");
    const std::int64_t typing =
        hurried.timeOf([&] { game::TEXTBOX(hurried.state(), text, "", "n", "n"); });
    EXPECT_LT(typing, unhurried - 40 * delayNs(25));  // one key skipped the rest, not just one
    EXPECT_GT(typing, unhurried - 60 * delayNs(25));  // the first characters were delayed
    EXPECT_EQ(readBox({hurried.screen().begin(), hurried.screen().end()}).text,
              std::string(60, 'A'));
    // Equal head and tail mean an empty buffer: the x was taken out during typing and cannot end a
    // later wait.
    EXPECT_EQ(hurried.pc().keyboard().head(), hurried.pc().keyboard().tail());  // consumed

    // With a wait at the end the typing key does not count: the box waits for the next one.
    game::TEXTBOX(hurried.state(), "a", "", "n", "");
    EXPECT_GE(hurried.nowNs(), 5000LL * msNs);
}

struct KeepCase {
    const char* copy;
    const char* paws;
    bool boxStays;
    bool waits;
};

std::ostream& operator<<(std::ostream& out, const KeepCase& c) {
    return out << "COPY \"" << c.copy << "\", PAWS \"" << c.paws << "\"";
}

class TextboxCopyPaws : public Textbox, public testing::WithParamInterface<KeepCase> {};

TEST_P(TextboxCopyPaws, CopyNLeavesTheBoxAndPawsNSkipsTheWait) {
    boot("3000 key Enter\n");
    // The fill stays between 100 and 196, above the capitals (Z is 90) and the frame greys, and
    // below the portrait colours.
    for (std::size_t i = 0; i < 64000; ++i)
        rig.screen()[i] = static_cast<std::uint8_t>(i % 97 + 100);  // no glyph colours
    const std::vector<std::uint8_t> before = screenCopy();
    show("hi", "zoam", GetParam().copy, GetParam().paws);
    // Typing two letters takes some 50 ms, so the clock gets past 3000 ms only by waiting for the
    // scripted Enter.
    EXPECT_EQ(rig.nowNs() >= 3000LL * msNs, GetParam().waits);
    if (GetParam().boxStays) {
        EXPECT_EQ(readBox(screenCopy()), (interaction_test::ShownLine{"ZOAM", "HI"}));
        EXPECT_EQ(rig.pixel(2, 136), 31);
    } else {
        EXPECT_EQ(screenCopy(), before);
    }
    // Either way both buffers come back drawn from the map: here all empty squares.
    EXPECT_EQ(rig.state().BUFFER1.at(0, 0), 16);
    EXPECT_EQ(rig.state().BUFFER1.at(100, 150), 16);
    EXPECT_TRUE(std::equal(rig.state().BUFFER1.data(), rig.state().BUFFER1.data() + 64000,
                           rig.state().BUFFER2.data()));
}

// For both arguments "n" is the special value: empty and "y" alike restore the screen and wait for
// a key.
INSTANTIATE_TEST_SUITE_P(
    Textbox, TextboxCopyPaws,
    testing::Values(KeepCase{"", "", false, true}, KeepCase{"n", "n", true, false},
                    KeepCase{"n", "", true, true}, KeepCase{"", "n", false, false},
                    KeepCase{"y", "y", false, true}),
    [](const auto& info) {
        const auto part = [](const char* value) {
            return *value ? std::string(value) : std::string("empty");
        };
        return "copy_" + part(info.param.copy) + "_paws_" + part(info.param.paws);
    });

TEST_F(Textbox, EmptyTextStillFramesTheBoxAndWaits) {
    // With an empty COPY the box is gone once TEXTBOX returns, so the script takes its picture at
    // 1500 ms, while the box is still waiting for the Enter at 2000 ms.
    boot("1500 shot open\n2000 key Enter\n");
    const std::vector<std::uint8_t> before = screenCopy();
    show("", "", "", "");
    EXPECT_GE(rig.nowNs(), 2000LL * msNs);
    EXPECT_EQ(screenCopy(), before);
    const std::vector<std::uint8_t> open = rig.shot("open");
    ASSERT_EQ(open.size(), 64000u);
    // The panel's outermost top left corner, its innermost bottom right corner, and a point inside
    // it.
    EXPECT_EQ(open[136 * 320 + 2], 31);
    EXPECT_EQ(open[180 * 320 + 316], 21);
    EXPECT_EQ(open[150 * 320 + 100], game::BLUESHADE(interaction_test::testBlue));
}

TEST_F(Textbox, KeysTypedBeforeTheBoxAreThrownAway) {
    boot("3000 key Enter\n");
    // If this q counted, it would end the wait at once and the clock would stay far short of 3000
    // ms.
    rig.pc().keyboard().push({'q', 0x10});
    show("abc", "", "n", "");
    EXPECT_GE(rig.nowNs(), 3000LL * msNs);
}

TEST_F(Textbox, MissingPortraitFrameEndsWhenFirstShown) {
    boot();
    rig.removeTree("pics/ZOAM2.pic");
    // The space shows frame 1 and code 16 frame 4, so this succeeds without ZOAM2.pic. A missing
    // file matters when its frame comes up, not when the box opens; the letter in the next call
    // needs frame 2 and ends with error 53.
    show(" \x10", "zoam");
    EXPECT_EQ(errorOf([&] { show(" a", "zoam"); }), 53);
}

TEST_F(Textbox, PortraitLargerThanItsBufferIsRefused) {
    // 1801 * 4 + 1 = 7205 bytes, one more than fits. The single space typed below brings up frame
    // 1, the file written here.
    rig.writeTree("pics/ZOAM1.pic", imageFile(std::vector<std::uint8_t>(1801 * 4 + 1, 3)));
    boot();
    EXPECT_EQ(errorOf([&] { show(" ", "zoam"); }), 5);
    rig.writeTree("pics/zorvan1.pic", spriteFile(60, 120, 3));  // 7204 bytes: just fits
    // 60 * 120 pixels and 4 further bytes make the 7204. A result of 0 means that no error was
    // raised.
    EXPECT_EQ(errorOf([&] { show(" ", "zorvan"); }), 0);
}

TEST_F(Textbox, PortraitNamesIgnoreLetterCase) {
    boot();
    // The files are named with ZOAM in capitals, and the plate shows capitals for this mixed
    // spelling too.
    show("a", "ZoAm");
    EXPECT_EQ(rig.pixel(5, 72), portraitColour(2));
    EXPECT_EQ(readBox(screenCopy()).speaker, "ZOAM");
}

}  // namespace
