// The start-up screen up to its key prompt, for a good configuration and for each failure.
#include <gtest/gtest.h>

#include <functional>

#include "../support/test_pc.h"
#include "game/core/main_program.h"
#include "game/core/startup.h"

using namespace platform;
using testing_pc::headlessOptions;
using testing_pc::ScratchFolder;

namespace {

// 256 lines of the same 12 bytes, 3072 in all. A lambda called on the spot lets the finished text
// be a constant.
const std::string palette = [] {
    std::string text;
    for (int i = 0; i < 256; ++i) text += "000000 000\r\n";
    return text;
}();

// A game folder with every folder the start-up tests, its two essential files and a
// configuration that names it.
struct GameFolder {
    ScratchFolder root;
    std::string game() const { return root.str() + "/game/"; }
    // The defaults give a configuration that passes. `sound` set to "y" brings in the sound card
    // checks, and any `marker` other than the exact default draws the corrupt-file warning.
    GameFolder(const std::string& sound = "n", const std::string& marker = "Zorvan") {
        for (const char* folder : {"data", "fmv", "font", "map", "midi", "pics", "sprites", "wav"})
            root.write(std::string("game/") + folder + "/.keep", "");
        root.write("game/tavro.pal", palette);
        root.write("game/data/text.dat", "dialogue");
        config("\"" + marker + "\"\r\n\"" + sound + "\"\r\n\"" + game() + "\"\r\n5\r\n");
    }
    // Replaces the whole tavro.cfg, so a test can call it again after construction to swap the
    // good configuration for a faulty one.
    void config(const std::string& text) const { root.write("start/tavro.cfg", text); }
};

struct StartUpRun {
    std::vector<std::string> lines;  // the text screen as the start-up left it
    int status = -1;
    std::string blaster;
};

// Runs the start-up in `folder`'s start folder until it waits for the key (no script: the run
// ends there with status 3) or stops.
StartUpRun startUp(const GameFolder& folder, const char* blaster = nullptr) {
    Pc pc(headlessOptions());
    // A null `blaster` leaves the PC's variable as its constructor set it, while an empty string
    // overwrites it with an empty value; the tests rely on that difference.
    if (blaster) pc.dos().setEnviron("BLASTER", blaster);
    // The start-up reads tavro.cfg from the current folder, so this must come before `runGame`.
    pc.dos().chdir(folder.root.str() + "/start");
    game::GameState state(pc);
    StartUpRun run;
    // Keeps standard error out of the test output. The captured text is dropped, since these tests
    // judge by the screen and the status.
    testing::internal::CaptureStderr();
    run.status = game::runGame(state);
    testing::internal::GetCapturedStderr();
    run.lines = testing_pc::textScreen(pc);
    return run;
}

const std::string bullet = "\xfe";
// Fills a label to 36 columns, where the progress dots begin. The bullet and " Loading
// configuration file" make 28 characters, so 8 blanks are added. A label longer than 36 would make
// the unsigned subtraction wrap round.
std::string padded(const std::string& label) {
    return label + std::string(36 - label.size(), ' ');
}

}  // namespace

TEST(StartUp, ScreenForAGoodConfiguration) {
    GameFolder folder;
    const StartUpRun run = startUp(folder);
    EXPECT_EQ(run.status, 3);  // waiting for the key, with no input script
    // The title takes columns 16 to 61, after 16 solid blocks (0xDB in code page 437).
    EXPECT_EQ(run.lines[0].substr(16, 46), game::startupTitle);
    EXPECT_EQ(run.lines[0].substr(0, 16), std::string(16, '\xdb'));
    EXPECT_EQ(run.lines[2], padded(bullet + " Loading configuration file") + "....");
    EXPECT_EQ(run.lines[3], "  Sound:        n");
    EXPECT_EQ(run.lines[4], "  Directory:    " + folder.game());
    // The 5 stands in column 17, one to the right of the values above it, because BASIC prints a
    // blank in the sign's place before a positive number.
    EXPECT_EQ(run.lines[5], "  Delay Factor:  5");
    EXPECT_EQ(run.lines[6], padded(bullet + " Testing config file integrity") + ".........");
    EXPECT_EQ(run.lines[7], padded(bullet + " Initializing Assembly codes") + "...............");
    EXPECT_EQ(run.lines[8], padded(bullet + " Checking essential files") + "...");
    EXPECT_EQ(run.lines[9], bullet + " Initializaton complete.");
    // Only the start of the row is compared, so the amount of memory reported is left open.
    EXPECT_EQ(run.lines[10].rfind(bullet + " Free Conventional Memory:  ", 0), 0u);
    EXPECT_EQ(run.lines[11], "    Press any key to continue.");
}

TEST(StartUp, ACorruptMarkerWarnsAndGoesOn) {
    // Differs from the accepted marker only in the case of its first letter, so this also shows
    // that the comparison is case-sensitive.
    GameFolder folder("n", "zorvan");
    const StartUpRun run = startUp(folder);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.lines[2], bullet + " Loading configuration file");  // trailing blanks cut
    EXPECT_EQ(run.lines[3], "    Configuration file corrupt!  Rerun setup.");
    // The warning takes row 3, which pushes the dots to a row of their own and the sound line from
    // row 3 to row 5.
    EXPECT_EQ(run.lines[4], "...");
    EXPECT_EQ(run.lines[5], "  Sound:        n");
}

TEST(StartUp, MissingEssentialFilesGoToTheirTraps) {
    {
        GameFolder folder;
        std::filesystem::remove(folder.root.path() / "game/tavro.pal");
        const StartUpRun run = startUp(folder);
        // The dots show how far the checks got: one when the palette is missing, two when only the
        // dialogue file is, three when both are found.
        EXPECT_EQ(run.lines[8], padded(bullet + " Checking essential files") + ".");
        EXPECT_EQ(run.lines[9], "    Palette data not found!");
    }
    {
        GameFolder folder;
        std::filesystem::remove(folder.root.path() / "game/data/text.dat");
        const StartUpRun run = startUp(folder);
        EXPECT_EQ(run.lines[8], padded(bullet + " Checking essential files") + "..");
        EXPECT_EQ(run.lines[9], "    Dialogue file not found!");
    }
}

// The PC's own sound card unless the user's environment names one: an empty BLASTER the user
// set is how to see the no-card screen.
TEST(StartUp, TheUsersBlasterWinsOverThePcsSoundCard) {
    struct Case {
        const char* user;  // nullptr: not set
        const char* message;
    };
    for (const Case& c : {Case{nullptr, "    BLASTER Environment found!"},
                          Case{"", "    No BLASTER Environment Variable Set!"},
                          Case{"A220 D9", "    Bad DMA Channel specified!"}}) {
        SCOPED_TRACE(c.user ? c.user : "(unset)");
        // This changes the test process's own environment, so it has to happen before `startUp`
        // constructs its Pc. No `blaster` argument is passed below, so the outcome depends on this
        // variable alone.
        if (c.user)
            ::setenv("BLASTER", c.user, 1);
        else
            ::unsetenv("BLASTER");
        GameFolder folder("y");
        const StartUpRun run = startUp(folder);  // a PC without music
        EXPECT_EQ(run.lines[8], c.message);
    }
    ::unsetenv("BLASTER");
}

TEST(StartUp, SoundCardEnvironmentChecks) {
    struct Case {
        const char* blaster;
        const char* message;
    };
    // An address without a DMA channel is accepted, and so are lower-case letters. A value with no
    // A entry gets the same message as an empty one, while an A with no usable number after it has
    // a message of its own.
    const Case cases[] = {
        {"A220 I5 D1 H5 P330 T6", "    BLASTER Environment found!"},
        {"a220 d1", "    BLASTER Environment found!"},
        {"A220", "    BLASTER Environment found!"},
        {"A220 D9", "    Bad DMA Channel specified!"},
        {"ACB D1", "    No Port Base Address Given!"},
        {"I5 D1", "    No BLASTER Environment Variable Set!"},
        {"", "    No BLASTER Environment Variable Set!"},
    };
    for (const Case& c : cases) {
        GameFolder folder("y");
        const StartUpRun run = startUp(folder, c.blaster);
        // With sound on, row 7 holds the DMA check, where a run without sound shows the assembly
        // line.
        EXPECT_EQ(run.lines[7], bullet + " Checking DMA channels") << c.blaster;
        EXPECT_EQ(run.lines[8], c.message) << c.blaster;
    }
}

TEST(StartUp, BlasterAddresses) {
    Pc pc(headlessOptions());
    struct Case {
        const char* value;
        int address;
    };
    // The address is read as hexadecimal: A220 gives 2*256 + 2*16 = 544. The other results are
    // codes: 0 for no A entry, -1 for an A without an address, -2 for a refused DMA channel, which
    // here covers 8, 9 and -1.
    for (const Case c : {Case{"A220 I5 D1 H5 P330 T6", 544},
                         {"A220 D9", -2},
                         {"I5 D1", 0},
                         {"a220 d1", 544},
                         {"ACB D1", -1},
                         {"A220 D8", -2},
                         {"A220", 544},
                         {"A240 D-1", -2}}) {
        pc.dos().setEnviron("BLASTER", c.value);
        EXPECT_EQ(game::GETBLASTERADDR(pc), c.address) << c.value;
    }
}

TEST(StartUp, ErrorsBeforeTheTrapsGetTheRunTimeReport) {
    struct Case {
        const char* what;
        // Receives a complete, valid folder and breaks one thing in it, so the error that follows
        // has a single cause.
        std::function<void(GameFolder&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"no tavro.cfg",
         [](GameFolder& f) { std::filesystem::remove(f.root.path() / "start/tavro.cfg"); },
         "File not found"},
        {"three items",
         [](GameFolder& f) { f.config("\"Zorvan\"\r\n\"n\"\r\n\"" + f.game() + "\"\r\n"); },
         "Input past end of file"},
        {"no wav folder",
         [](GameFolder& f) { std::filesystem::remove_all(f.root.path() / "game/wav"); },
         "Path not found"},
        {"empty folder name",
         [](GameFolder& f) { f.config("\"Zorvan\"\r\n\"n\"\r\n\"\"\r\n5\r\n"); },
         "Illegal function call"},
        {"no final separator",
         [](GameFolder& f) {
             // Cuts only the final slash. The folder named still exists, yet the start-up needs
             // the separator to be in the configured text and answers "Path not found".
             f.config("\"Zorvan\"\r\n\"n\"\r\n\"" + f.game().substr(0, f.game().size() - 1) +
                      "\"\r\n5\r\n");
         },
         "Path not found"},
    };
    for (const Case& c : cases) {
        GameFolder folder;
        c.spoil(folder);
        const StartUpRun run = startUp(folder);
        // Status 1 marks a run stopped by an error, as against 3 for one that reached the key
        // prompt.
        EXPECT_EQ(run.status, 1) << c.what;
        // The report's row depends on how much was printed before the error, so blank rows are
        // dropped and the last two that remain are compared.
        std::vector<std::string> shown;
        for (const auto& line : run.lines)
            if (!line.empty()) shown.push_back(line);
        // Must stay an ASSERT: with fewer than two rows, `shown.size() - 2` would wrap and index
        // outside the vector.
        ASSERT_GE(shown.size(), 2u) << c.what;
        EXPECT_EQ(shown[shown.size() - 2], c.message) << c.what;
        EXPECT_EQ(shown.back(), "Press any key to continue") << c.what;
    }
}
