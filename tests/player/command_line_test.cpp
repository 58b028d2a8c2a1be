// The player's command line: texts, options, messages, the order of the checks, exit statuses.
#include <gtest/gtest.h>

#include "player/messages.h"
#include "player/options.h"
#include "player_support.h"
#include "tests/support/case_name.h"

using namespace player_test;

namespace {

// Compared byte for byte with everything printed after the banner, so each space, arrow and line
// end counts.
const std::string usageText =
    "USAGE: REELVUE <options> <filename>\n"
    "                   ↑         ↑\n"
    "                   │         └──  Filename of flX file\n"
    "                   └────────────  -?  = Information about this program\n"
    "                                  -c  = No checking for CPU type\n"
    "                                  -d  = Do not use XMS\n"
    "                                  -hC = Show header at Top or Bottom of screen\n"
    "                                  -i  = Information about the flX file\n"
    "                                  -mX = Play flX X number of times\n"
    "                                  -n  = No checking for MCGA mode support\n"
    "                                  -p  = Pause between each frame\n"
    "                                  -s  = No checking for flX size\n"
    "                                  -tN = Set timedelay per frame to N µ-seconds\n";

// Matched as a prefix: two more lines follow it in the output, and those are merely required not
// to be empty.
const std::string informationText =
    "Program information:\n"
    "This program plays animations (sequences of pictures) made by programs like\n"
    "Autodesk Animator and 3d-Studio (fli and flc files). The program optionally\n"
    "loads the whole flX into XMS-memory, decodes it and shows the flX file frame\n"
    "by frame. The real-time clock is used for measuring the time-delay between\n"
    "each frame.\n"
    "The program only supports flc files in 320x200x256 format.\n"
    "\n";

// A line counts once its line feed is found: "a\n\nb" gives "a" and "", and the unended "b" is
// dropped. Line counts taken from the result therefore also prove that the last line was ended.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The banner: an empty line, the title, the notice, an empty line.
void expectBanner(const std::string& out) {
    const auto lines = linesOf(out);
    // Guards the indexing below. A failed ASSERT returns from this helper alone, so the calling
    // test still goes on to its own checks.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "");
    // rfind with position 0 can match at the very start and nowhere else, which makes this a
    // prefix test; the rest of the title line is free.
    EXPECT_EQ(lines[1].rfind("Reelvue v1.01", 0), 0u) << lines[1];
    EXPECT_FALSE(lines[2].empty());
    EXPECT_EQ(lines[3], "");
}

// Skips four line feeds, one for each banner line, and returns the rest. If one is missing, npos +
// 1 wraps to 0 and the search starts again from the beginning, so substr always gets a position
// inside the text.
std::string afterBanner(const std::string& out) {
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) at = out.find('\n', at) + 1;
    return out.substr(at);
}

// The folder every case runs in.
class CommandLine : public testing::Test {
protected:
    // Google Test runs this once per suite, not per test. Messages inherits it and is a suite of
    // its own, so the folder is built again there. The tests share these files and must leave them
    // unchanged; a test that needs another file makes its own folder.
    static void SetUpTestSuite() {
        folder = new ScratchFolder();
        const auto anim = makeAnimation(2, flic::Format::Fli, 5);
        folder->write("anim.fli", anim);
        folder->write("both.fli", anim);
        // Two zero bytes are no playable flc, so the "both" case in the table can end with status
        // 0 only when the fli is picked.
        folder->write("both.flc", std::vector<std::uint8_t>{0, 0});  // the .FLI one is chosen
        folder->write("only.flc", makeAnimation(2, flic::Format::Flc, 40));
        // Mixed case and a dot in the folder name: the table reaches this clip as films.x\clip and
        // Films.x/CLIP, so case and both separators are covered, and the dot must not pass for the
        // file's extension.
        folder->write("Films.X/clip.FLI", anim);
        auto bad = anim;
        // The file type stands at offset 4 of the header. 0xAF11 marks an fli and 0xAF12 an flc,
        // so this value is neither.
        put16(bad, 4, 0xAF13);
        folder->write("bad.fli", bad);
        auto big = makeAnimation(2, flic::Format::Flc, 40);
        // Width and height stand at offsets 8 and 10. The header alone is changed; the frames stay
        // as they were made.
        put16(big, 8, 640);
        put16(big, 10, 480);
        folder->write("big.flc", big);
        // Three bytes end before the type field at offset 4, so the type can't be read at all.
        folder->write("tiny.fli", std::vector<std::uint8_t>{1, 2, 3});
    }
    // The pointer isn't cleared here; the next suite's set-up assigns a new folder before any of
    // its tests use it.
    static void TearDownTestSuite() { delete folder; }
    static ScratchFolder* folder;
};
ScratchFolder* CommandLine::folder = nullptr;

TEST_F(CommandLine, NoArgumentsPrintTheUsageAndEndWithStatusTwo) {
    const PlayResult run = runPlayer(*folder, {});
    EXPECT_EQ(run.status, 2);
    expectBanner(run.out);
    EXPECT_EQ(afterBanner(run.out), usageText);
}

TEST_F(CommandLine, ProgramInformationEndsAtOnce) {
    // Options are taken from left to right and -? stops the reading: the bad -x and the bare -t
    // behind it go unreported, and so does the junk attached to it. With -x in front, the table
    // expects the unknown command message instead.
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"-?"}, {"anim", "-?", "-x"}, {"-?junk", "-t"}}) {
        const PlayResult run = runPlayer(*folder, arguments);
        EXPECT_EQ(run.status, 0);
        expectBanner(run.out);
        const std::string text = afterBanner(run.out);
        EXPECT_EQ(text.substr(0, informationText.size()), informationText);
        const auto lines = linesOf(text.substr(informationText.size()));
        ASSERT_EQ(lines.size(), 2u) << "author and notice lines";
        EXPECT_FALSE(lines[0].empty());
        EXPECT_FALSE(lines[1].empty());
        EXPECT_EQ(run.modeAfter, 0x03);
    }
}

TEST_F(CommandLine, FileInformationComesBeforeTheSizeCheckAndLeavesTheScreenAlone) {
    const auto anim = makeAnimation(2, flic::Format::Fli, 5);
    const PlayResult fli = runPlayer(*folder, {"-i", "anim"});
    EXPECT_EQ(fli.status, 0);
    char size[16];
    // Padded to 12 places, so that the size ends in the same column as the other values.
    std::snprintf(size, sizeof size, "%12zu", anim.size());
    // An fli stores its delay in 1/70 s: 5 * 1000 / 70 = 71.4, printed as 71. The flc further down
    // stores 40 and shows 40 unchanged.
    EXPECT_EQ(afterBanner(fli.out),
              "Information about: ANIM.FLI\n"
              "Filetype:                         fli\n"
              "Filesize:                " +
                  std::string(size) +
                  "\n"
                  "Number of frames:                   2\n"
                  "Original delay (µs):               71\n"  // 5/70 s
                  "Screen width:                     320\n"
                  "Screen heigth:                    200\n"
                  "Bits pr. pixel:                     8\n");
    // The banner's title is still on the text screen; setting a video mode would have cleared it.
    EXPECT_NE(fli.textRow2.find("Reelvue v1.01"), std::string::npos) << "no mode switch";

    // Without -i this file ends with the wrong size message, as the table shows, so status 0
    // proves that the information is printed before that check.
    const PlayResult big = runPlayer(*folder, {"big", "-i", "-t5"});
    EXPECT_EQ(big.status, 0);
    const auto lines = linesOf(afterBanner(big.out));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Information about: BIG.FLC");
    EXPECT_EQ(lines[1], "Filetype:                         flc");
    EXPECT_EQ(lines[4], "Original delay (µs):               40");  // whatever -t says
    EXPECT_EQ(lines[5], "Screen width:                     640");
    EXPECT_EQ(lines[6], "Screen heigth:                    480");
}

struct MessageCase {
    std::vector<std::string> arguments;
    const char* message;  // after "ERROR!  "; nullptr: plays and ends with status 0
};

// Joins the shared folder of CommandLine with a table row as parameter, so each row runs as a
// separate test over the same files.
class Messages : public CommandLine, public testing::WithParamInterface<MessageCase> {};

TEST_P(Messages, EachConditionEndsWithItsMessage) {
    const MessageCase& c = GetParam();
    const PlayResult run = runPlayer(*folder, c.arguments);
    expectBanner(run.out);
    // The whole text after the banner is compared, so a failure prints its one message and nothing
    // else, and a played file prints nothing.
    if (c.message) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(afterBanner(run.out), std::string("ERROR!  ") + c.message + "\n");
    } else {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(afterBanner(run.out), "");
    }
    EXPECT_EQ(run.modeAfter, 0x03);
}

namespace m = player::message;
// Each limit has a row on both sides: -t65534 and -m65535 pass, -t65535 and -m65536 don't. Passing
// options are proved by the run getting as far as the missing file name. Of two bad options the
// first is reported, hence the pairs in both orders. A name without an extension is searched for
// and fails with path or file not found; one with an extension is opened as given and fails with
// the file error. Played rows need -m1, since the default is to play forever.
INSTANTIATE_TEST_SUITE_P(
    Table, Messages,
    testing::Values(
        // Options, in the order given.
        MessageCase{{"-x", "anim"}, m::unknownCommand},
        MessageCase{{"anim", "-x"}, m::unknownCommand},
        MessageCase{{"-x", "-?"}, m::unknownCommand}, MessageCase{{"-"}, m::unknownCommand},
        MessageCase{{"-t"}, m::delayMissing}, MessageCase{{"-t-1"}, m::badDelay},
        MessageCase{{"-t12a"}, m::badDelay}, MessageCase{{"-t+"}, m::badDelay},
        MessageCase{{"-t65535"}, m::delayTooBig}, MessageCase{{"-m"}, m::multipleMissing},
        MessageCase{{"-m0"}, m::badMultiple}, MessageCase{{"-m-3"}, m::badMultiple},
        MessageCase{{"-m2x"}, m::badMultiple}, MessageCase{{"-m65536"}, m::multipleTooBig},
        MessageCase{{"-m99999999999999999999"}, m::multipleTooBig},
        MessageCase{{"-hx"}, m::badHeaderPlace}, MessageCase{{"-htop"}, m::badHeaderPlace},
        MessageCase{{"-t-1", "-m0"}, m::badDelay}, MessageCase{{"-m0", "-t-1"}, m::badMultiple},
        MessageCase{{"-hx", "-t"}, m::badHeaderPlace},
        // Options without a file.
        MessageCase{{"-c", "-D", "-n", "-P", "-s", "-i", "-h", "-hT", "-hb", "-t0", "-t65534",
                     "-m65535", "-t17969"},
                    m::noFileName},
        // Finding and opening the file.
        MessageCase{{"an*m"}, m::wildcards}, MessageCase{{"-i", "a?im.fli"}, m::wildcards},
        MessageCase{{"nodir/anim"}, m::pathNotFound}, MessageCase{{"nodir\\anim"}, m::pathNotFound},
        MessageCase{{"missing"}, m::fileNotFound},
        MessageCase{{"films.x\\missing"}, m::fileNotFound}, MessageCase{{"anim.xyz"}, m::fileError},
        MessageCase{{"nodir/anim.fli"}, m::fileError}, MessageCase{{"films.x"}, m::fileError},
        // The file itself.
        MessageCase{{"bad"}, m::unknownFileType},
        MessageCase{{"tiny.fli", "-i"}, m::unknownFileType}, MessageCase{{"big"}, m::wrongSize},
        MessageCase{{"big", "-c", "-n", "-d"}, m::wrongSize},
        // Played once to the end.
        MessageCase{{"anim", "-m1"}, nullptr},
        MessageCase{{"-M1", "ANIM.fli", "-c", "-n"}, nullptr},
        MessageCase{{"films.x\\clip", "-m1", "-d"}, nullptr},
        MessageCase{{"Films.x/CLIP", "-m1"}, nullptr}, MessageCase{{"only", "-m1", "-t0"}, nullptr},
        MessageCase{{"both", "-m1"}, nullptr}, MessageCase{{"big", "-s", "-m1", "-hT"}, nullptr}),
    [](const auto& info) {
        std::string arguments;
        for (const std::string& argument : info.param.arguments) arguments += " " + argument;
        // Google Test requires unique names within a suite; the index in front guarantees that
        // even if two argument lists come out as the same text.
        return std::to_string(info.index) + "_" + case_name::fromText(arguments);
    });

TEST_F(CommandLine, ExtendedMemoryMustHoldMoreThanTheFile) {
    const auto size = makeAnimation(2, flic::Format::Fli, 5).size();
    // Rounded up to whole kilobytes: 3000 bytes give (3000 + 1023) / 1024 = 3. Exactly that much
    // memory is still refused, and one kilobyte more is enough.
    const int kb = static_cast<int>((size + 1023) / 1024);
    const std::string notEnough = std::string("ERROR!  ") + m::notEnoughXms + "\n";
    EXPECT_EQ(afterBanner(runPlayer(*folder, {"anim", "-m1"}, withXms(kb)).out), notEnough);
    const PlayResult enough = runPlayer(*folder, {"anim", "-m1"}, withXms(kb + 1));
    EXPECT_EQ(enough.status, 0);
    EXPECT_EQ(afterBanner(enough.out), "");
    // -d, or no driver at all: played from the file without a word.
    for (const PlayResult& run : {runPlayer(*folder, {"anim", "-m1", "-d"}, withXms(kb)),
                                  runPlayer(*folder, {"anim", "-m1"}, withXms(0))}) {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(afterBanner(run.out), "");
    }
}

TEST_F(CommandLine, TheExtendedMemoryCopyIsSizedByTheRealFile) {
    // A small file whose header claims almost 4 GB: the copy takes what the file holds.
    auto claiming = makeAnimation(2, flic::Format::Fli, 5);
    const int kb = static_cast<int>((claiming.size() + 1023) / 1024);
    // The header's first four bytes hold the file size. Overwriting them leaves the real length,
    // and so kb, as it was. With just kb + 1 free, a copy sized by the header could not fit.
    put32(claiming, 0, 0xFFFFFF00u);
    ScratchFolder own;
    own.write("huge.fli", claiming);
    const PlayResult run = runPlayer(own, {"huge", "-m1"}, withXms(kb + 1));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(afterBanner(run.out), "");
}

TEST_F(CommandLine, AFailureBeforePlaybackLeavesModeThirteenAlone) {
    // Starts in mode 0x13 because a start in text mode could not tell a screen left alone from one
    // reset to text.
    const PlayResult failed = runPlayer(*folder, {"missing"}, startingInMode(0x13));
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.modeAfter, 0x13);
    const PlayResult played = runPlayer(*folder, {"anim", "-m1"}, startingInMode(0x13));
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(played.modeAfter, 0x13);  // the saved mode
}

TEST(WholeNumbers, SignDigitsAndNothingElse) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t value;
    };
    // The last row shows that a number too large is still a number: it is accepted and capped at 1
    // << 32, which lets the caller answer "too big" rather than "bad", as the table expects for
    // the twenty-digit -m.
    for (const Case& c :
         {Case{"0", true, 0}, Case{"+12", true, 12}, Case{"-7", true, -7}, Case{"-0", true, 0},
          Case{"", false, 0}, Case{"-", false, 0}, Case{"1 ", false, 0}, Case{" 1", false, 0},
          Case{"1.5", false, 0}, Case{"0x10", false, 0}, Case{"99999999999", true, 1LL << 32}}) {
        std::int64_t value = -99;
        EXPECT_EQ(player::parseWholeNumber(c.text, value), c.ok) << c.text;
        // After a refusal the value isn't checked, so callers must not count on what it holds.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(Arguments, SettingsFromOptions) {
    const auto parsed = player::parseArguments(
        {"first", "-hT", "-t0", "-m3", "-p", "-d", "-s", "-c", "-n", "second.flc"});
    ASSERT_EQ(parsed.outcome, player::ParsedArguments::Outcome::Play);
    const player::Settings& s = parsed.settings;
    // Of two file names the last one counts, and it is stored in capitals.
    EXPECT_EQ(s.fileName, "SECOND.FLC");
    EXPECT_TRUE(s.barShown);
    EXPECT_EQ(s.barPlace, player::BarPlace::Top);
    EXPECT_EQ(s.frameDelay, 0);
    EXPECT_EQ(s.playCount, 3);
    EXPECT_TRUE(s.pauseEveryFrame);
    // One check for five flags: it fails as soon as any of them is true. The first four were
    // switched off by options; infoOnly is false because -i wasn't given.
    EXPECT_FALSE(s.useXms || s.checkSize || s.checkCpu || s.checkVideo || s.infoOnly);

    const player::Settings defaults = player::parseArguments({"x", "-h"}).settings;
    // A missing -t has a value of its own, so it can be told from -t0, which is a real delay of 0.
    EXPECT_EQ(defaults.frameDelay, player::delayNotGiven);
    EXPECT_EQ(defaults.playCount, player::playForever);
    // A bare -h, with no letter for the place, puts the bar at the bottom.
    EXPECT_EQ(defaults.barPlace, player::BarPlace::Bottom);
    EXPECT_TRUE(defaults.useXms && defaults.checkSize && defaults.checkCpu && defaults.checkVideo);
}

}  // namespace
