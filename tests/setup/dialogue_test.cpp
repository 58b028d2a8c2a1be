#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../support/test_pc.h"
#include "setup/dialogue.h"

using namespace platform;
using testing_pc::ScratchFolder;
using testing_pc::scriptedOptions;
using testing_pc::textRow;

namespace {

// A scratch folder holding an empty game folder, game/, and the dialogue run in a PC there.
class SetupDialogue : public testing::Test {
protected:
    SetupDialogue() { folder.write("game/.keep", ""); }

    // Runs the dialogue to its end on the keys of `script`; waiting for more keys than the
    // script has is a failure.
    Pc& run(const std::string& script, const std::string& configFolder = "") {
        pc_ = std::make_unique<Pc>(scriptedOptions(folder, script));
        try {
            setup::runDialogue(*pc_, configFolder);
        } catch (const ProgramExit&) {
            ADD_FAILURE() << "the dialogue waited for more keys than the script has";
        }
        return *pc_;
    }

    ScratchFolder folder;

private:
    std::unique_ptr<Pc> pc_;
};

}  // namespace

TEST_F(SetupDialogue, AsksThreeQuestionsAndWritesTheFile) {
    // One script line a line.
    // clang-format off
    Pc& pc = run("0 key x Y\n"                       // x does nothing, Y answers
                 "+10 type " + folder.str() + "/game/\n"
                 "+10 key Enter\n"
                 "+10 type 2.5\n"
                 "+10 key Enter\n");
    // clang-format on
    EXPECT_EQ(textRow(pc, 1), "Sound Card?");
    EXPECT_EQ(textRow(pc, 2),
              "Please enter main directory files are in: " + folder.str() + "/game/");
    EXPECT_EQ(textRow(pc, 3), "    Example: \"C:\\tavro\\\"");
    EXPECT_EQ(textRow(pc, 4), "Enter delay factor? 2.5");
    EXPECT_EQ(textRow(pc, 7), "Sound:     y");
    EXPECT_EQ(textRow(pc, 8), "Directory: " + folder.str() + "/game/");
    EXPECT_EQ(textRow(pc, 9), "Delay:     2.5");
    EXPECT_EQ(textRow(pc, 10), "Writing...done.");
    EXPECT_EQ(textRow(pc, 13), "Type \"Tavro\" to start.");
    EXPECT_EQ(folder.read("game/tavro.cfg"),
              "\"Zorvan\"\r\n\"y\"\r\n\"" + folder.str() + "/game/\"\r\n2.5\r\n");
}

TEST_F(SetupDialogue, RefusesDelaysOutOfRangeAndRepliesThatAreNotNumbers) {
    // One script line a line.
    // clang-format off
    Pc& pc = run("0 key n\n"
                 "+10 type " + folder.str() + "/game/\n"
                 "+10 key Enter\n"
                 "+10 key 0 Enter\n"          // below 1: wiped, asked again
                 "+10 key 1 0 Enter\n"        // 10: above 9
                 "+10 key Enter\n"            // empty: 0
                 "+10 type abc\n+10 key Enter\n"  // not a number: Redo from start
                 "+10 key 7 Enter\n");
    // clang-format on
    EXPECT_EQ(folder.read("game/tavro.cfg"),
              "\"Zorvan\"\r\n\"n\"\r\n\"" + folder.str() + "/game/\"\r\n7\r\n");
    // The "Redo from start" answer and the question after it stand below the prompt, over
    // the hint line.
    EXPECT_EQ(textRow(pc, 5).rfind("Redo from start", 0), 0u);
    EXPECT_EQ(textRow(pc, 6), "? 7");
}

TEST_F(SetupDialogue, AFolderThatCannotBeUsedIsAskedForAgainWithoutTheDelay) {
    // One script line a line.
    // clang-format off
    Pc& pc = run("0 key y\n"
                 "+10 type " + folder.str() + "/missing/\n+10 key Enter\n"
                 "+10 key 5 Enter\n"
                 // no separator: tries .../gam
                 "+10 type " + folder.str() + "/game\n+10 key Enter\n"
                 "+10 type " + folder.str() + "/game/\n+10 key Enter\n");
    // clang-format on
    EXPECT_EQ(folder.read("game/tavro.cfg"),
              "\"Zorvan\"\r\n\"y\"\r\n\"" + folder.str() + "/game/\"\r\n5\r\n");
    EXPECT_EQ(textRow(pc, 10), "Writing...done.");  // the blanks after "done." wiped the message
    EXPECT_EQ(textRow(pc, 4), "Enter delay factor? 5");
}

// The summary shows exactly what is written: each row clears the rest of its line, so a
// shorter folder typed after a failed one leaves nothing of the old one beside it.
TEST_F(SetupDialogue, TheSummaryShowsOnlyTheFolderWritten) {
    const std::string longFolder = folder.str() + "/a-folder-that-is-not-there/";
    struct Case {
        const char* what;
        std::string firstTry;
    };
    for (const Case& c :
         {Case{"a longer folder", longFolder},
          Case{"one that wraps onto the next row", longFolder + std::string(60, 'x') + "/"}}) {
        SCOPED_TRACE(c.what);
        Pc& pc = run("0 key y\n+10 type " + c.firstTry +
                     "\n+10 key Enter\n+10 key 5 Enter\n"
                     "+10 type " +
                     folder.str() + "/game/\n+10 key Enter\n");
        EXPECT_EQ(folder.read("game/tavro.cfg"),
                  "\"Zorvan\"\r\n\"y\"\r\n\"" + folder.str() + "/game/\"\r\n5\r\n");
        EXPECT_EQ(textRow(pc, 7), "Sound:     y");
        EXPECT_EQ(textRow(pc, 8), "Directory: " + folder.str() + "/game/");
        EXPECT_EQ(textRow(pc, 9), "Delay:     5");
        EXPECT_EQ(textRow(pc, 10), "Writing...done.");
        EXPECT_EQ(textRow(pc, 11), "");  // the longer attempt's "Writing..." row is gone
        EXPECT_EQ(textRow(pc, 12), "");
        EXPECT_EQ(textRow(pc, 13), "Type \"Tavro\" to start.");
    }
}

// An installed game's file goes to the user's folder; the folder typed is still checked, and
// nothing is written there.
TEST_F(SetupDialogue, WritesIntoTheGivenFolderAfterCheckingTheTypedOne) {
    folder.write("user/.keep", "");
    Pc& pc = run("0 key n\n+10 type " + folder.str() +
                     "/missing/\n+10 key Enter\n+10 key 4 Enter\n"
                     "+10 type " +
                     folder.str() + "/game/\n+10 key Enter\n",
                 folder.str() + "/user");
    EXPECT_EQ(textRow(pc, 10).rfind("Writing...done.", 0), 0u);
    EXPECT_EQ(folder.read("user/tavro.cfg"),
              "\"Zorvan\"\r\n\"n\"\r\n\"" + folder.str() + "/game/\"\r\n4\r\n");
    EXPECT_FALSE(folder.exists("game/tavro.cfg"));
    EXPECT_FALSE(folder.exists("missing"));
}
