/*
 * Checks timed input scripts at two levels, then the machine clock they depend on. The first tests
 * give text to `parse` or a path to `load` and look at the queue of lines, read with `peek` and
 * `pop`, or at the `ScriptError` thrown. The later ones run a script inside a `Pc`: nothing there
 * feeds keys directly, since waiting for a key or a time moves the virtual clock on and carries
 * out the lines that fall due. A program's end reaches the test as a thrown `ProgramExit`.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "../support/test_pc.h"
#include "image/png.h"
#include "platform/pc/input_script.h"

using namespace platform;
using testing_pc::headlessOptions;
using testing_pc::ScratchFolder;
using testing_pc::scriptedOptions;

TEST(InputScript, ParsesTimesKeysAndText) {
    const InputScript script = InputScript::parse(
        "# a comment\n"
        "100 key Esc Enter a\n"
        "+50 type Hi there\n"
        "\n"
        "+0 shot first\n"
        "1000 quit\n");
    InputScript s = script;
    ASSERT_FALSE(s.done());
    // Script times are in milliseconds and kept in nanoseconds, so 100 becomes 100'000'000.
    EXPECT_EQ(s.peek().timeNs, 100'000'000);
    EXPECT_EQ(s.peek().keys, (std::vector<BiosKey>{{27, 0x01}, {13, 0x1C}, {'a', 0x1E}}));
    s.pop();
    // A time with a plus counts from the line before: 100 + 50 = 150 ms.
    EXPECT_EQ(s.peek().timeNs, 150'000'000);
    // Typed text gives one key per character, the space between the words included: 5 + 3 = 8.
    ASSERT_EQ(s.peek().keys.size(), 8u);
    EXPECT_EQ(s.peek().keys[0], (BiosKey{'H', 0x23}));
    EXPECT_EQ(s.peek().keys[2], (BiosKey{' ', 0x39}));
    s.pop();
    EXPECT_EQ(s.peek().kind, ScriptLine::Kind::Shot);
    EXPECT_EQ(s.peek().name, "first");
    s.pop();
    EXPECT_EQ(s.peek().kind, ScriptLine::Kind::Quit);
    EXPECT_EQ(s.peek().timeNs, 1'000'000'000);
    s.pop();
    EXPECT_TRUE(s.done());
}

TEST(InputScript, ReportsBadLinesWithTheirNumber) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The largest whole millisecond that fits is 9223372036854. The first oversized time,
    // multiplied by a million in wrapping 64-bit arithmetic, would come out as a harmless-looking
    // 241'920 ns. In the last oversized case both times fit on their own and only their sum, 10^19
    // ns, does not.
    const Case cases[] = {
        {"10 key Foo", "script:1: unknown key name 'Foo'"},
        {"\nabc key a", "script:2: expected a time"},
        {"10 jump", "script:1: unknown action 'jump'"},
        {"100 key a\n50 key b", "script:2: time goes backwards"},
        {"10 shot ../x", "script:1: shot needs a plain file name"},
        {"10 key", "script:1: key needs at least one key name"},
        // Times that do not fit in 64-bit nanoseconds, however they are reached.
        {"92233720368548 key Esc", "script:1: time '92233720368548' is too large"},
        {"12345678901234567890123 key Esc",
         "script:1: time '12345678901234567890123' is too large"},
        {"9223372036854 key a\n+1 key b", "script:2: time '+1' is too large"},
        {"5000000000000 key a\n+5000000000000 key b",
         "script:2: time '+5000000000000' is too large"},
        {"+", "script:1: expected a time"},
        {"+-5 key a", "script:1: expected a time"},
        {"+5x key a", "script:1: expected a time"},
        {"-5 key a", "script:1: expected a time"},
        {"1e3 key a", "script:1: expected a time"},
        {"10 key Esc Nope", "script:1: unknown key name 'Nope'"},
        {"10 type a\tb", "script:1: cannot type character code 9"},
    };
    for (const Case& c : cases) {
        try {
            InputScript::parse(c.text);
            ADD_FAILURE() << c.text;
        } catch (const ScriptError& e) {
            // `rfind` from position 0 can match only at the start, so this is a prefix test: the
            // message may go on after the expected words.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// The accepted side of the limit: this time leaves 775'807 ns to spare, so a further +0 fits where
// +1 ms is refused.
TEST(InputScript, TheLatestTimeThatFitsIsTaken) {
    InputScript script = InputScript::parse("9223372036854 key a\n+0 key b\n");
    EXPECT_EQ(script.peek().timeNs, 9'223'372'036'854'000'000);
    script.pop();
    EXPECT_EQ(script.peek().timeNs, 9'223'372'036'854'000'000);
}

TEST(InputScript, AScriptThatCannotBeReadIsNamed) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.file("folder"));
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);  // no writer: must not block
    folder.write("huge", "");
    // Growing the file by its size alone gives 1 GB without writing that much data.
    std::filesystem::resize_file(folder.file("huge"), std::uintmax_t{1} << 30);
    struct Case {
        const char* name;
        const char* why;
    };
    for (const Case& c :
         {Case{"missing", "No such file or directory"}, Case{"folder", "it is a folder"},
          Case{"fifo", "it is not a regular file"}, Case{"huge", "it is larger than 16 MB"}}) {
        const std::string path = folder.file(c.name);
        try {
            InputScript::load(path);
            ADD_FAILURE() << c.name;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), path + ": cannot read the input script: " + c.why);
        }
    }
}

TEST(InputScript, DrivesKeysAndWritesShots) {
    ScratchFolder folder;
    PcOptions options = scriptedOptions(folder, "500 key Up x\n600 shot text\n700 shot graphics\n");
    options.shotsDir = folder.str();
    Pc pc(options);
    pc.console().printLine("Sound Card?");
    // The wait itself brings the clock to the line at 500 ms; both its keys arrive together, so
    // the next wait finds 'x' already there.
    const BiosKey up = pc.keyboard().waitKey();
    EXPECT_EQ(up, (BiosKey{0, 0x48}));
    EXPECT_GE(pc.clock().nowNs(), 500'000'000);
    EXPECT_EQ(pc.keyboard().waitKey().ascii, 'x');
    pc.clock().waitUntil(650'000'000);  // the text shot is taken at 600 ms
    // The mode must change between the two shots, after 600 ms and before 700 ms, or both would
    // show the same kind of screen.
    pc.video().setMode(0x13);
    pc.video().vram()[0] = 4;  // red in the mode's own palette
    pc.clock().waitUntil(800'000'000);

    const std::string dump = folder.read("text.txt");
    // A dumped row is padded to 80 columns and ends in a newline: 11 characters, 69 spaces and 1
    // make 81.
    EXPECT_EQ(dump.substr(0, 81), "Sound Card?" + std::string(69, ' ') + "\n");
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
    Picture text, graphics;
    ASSERT_TRUE(readPng(folder.str() + "/text.png", text));
    EXPECT_EQ(text.width, 640);
    EXPECT_EQ(text.height, 400);
    ASSERT_TRUE(readPng(folder.str() + "/graphics.png", graphics));
    EXPECT_EQ(graphics.width, 320);
    EXPECT_EQ(graphics.height, 200);
    EXPECT_EQ(graphics.pixel(0, 0)[0], 170);  // level 42 -> (42 << 2) | (42 >> 4)
    EXPECT_EQ(graphics.pixel(0, 0)[1], 0);
    // Only a text screen gets a dump beside its picture.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "graphics.txt"));
}

TEST(InputScript, WaitingForAKeyAfterTheLastLineEndsWithStatus3) {
    ScratchFolder folder;
    Pc pc(scriptedOptions(folder, "10 key a\n"));
    // Takes the script's only key, so the next wait has an empty buffer and no line left to fill
    // it.
    pc.keyboard().waitKey();
    testing::internal::CaptureStderr();
    try {
        pc.keyboard().waitKey();
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 3);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "input script exhausted\n");
}

TEST(InputScript, QuitEndsTheProgramThroughItsCloseHandler) {
    ScratchFolder folder;
    Pc pc(scriptedOptions(folder, "100 quit\n"));
    bool handled = false;
    pc.setCloseHandler([&] {
        handled = true;
        throw ProgramExit{5};
    });
    try {
        // The quit at 100 ms falls inside this wait, and the handler's exception comes out through
        // it with the handler's own status.
        pc.clock().wait(200'000'000);
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 5);
    }
    EXPECT_TRUE(handled);
}

// All 26 keys are due at once, more than the keyboard buffer takes; each key read makes room for
// later ones, and none may be lost or change places.
TEST(InputScript, KeysBeyondTheBufferWaitForRoom) {
    ScratchFolder folder;
    Pc pc(scriptedOptions(folder, "0 type abcdefghijklmnopqrstuvwxyz\n"));
    std::string typed;
    for (int i = 0; i < 26; ++i) typed += static_cast<char>(pc.keyboard().waitKey().ascii);
    EXPECT_EQ(typed, "abcdefghijklmnopqrstuvwxyz");
}

TEST(Clock, TicksAndWaitsInVirtualTime) {
    Pc pc(headlessOptions());
    Clock& clock = pc.clock();
    EXPECT_EQ(clock.biosTicks(), 0u);
    clock.wait(1'000'000'000);
    EXPECT_EQ(clock.biosTicks(), 18u);  // 18.2 per second
    EXPECT_EQ(clock.rtcTicks(), 1024u);
    // The start of a tick must already count as that tick: a start rounded down by a nanosecond
    // would still read 299.
    clock.waitUntil(clock.tickStartNs(300));
    EXPECT_EQ(clock.biosTicks(), 300u);
    // The low byte of the tick count, which wraps at 256, so 300 reads as 44.
    EXPECT_EQ(clock.tickByte(), 300 - 256);
    const auto t = clock.nowNs();
    clock.waitUntil(t - 5);  // the past: no change
    EXPECT_EQ(clock.nowNs(), t);
}
