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
    Pc& run(const std::string& script) {
        pc_ = std::make_unique<Pc>(scriptedOptions(folder, script));
        try {
            setup::runDialogue(*pc_);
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
    Pc& pc = run("0 key x Y\n"                       // x does nothing, Y answers
                 "+10 type " + folder.str() + "/game/\n"
                 "+10 key Enter\n"
                 "+10 type 2.5\n"
                 "+10 key Enter\n");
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
    EXPECT_EQ(folder.read("game/tavro.cfg"), "\"Zorvan\"\r\n\"y\"\r\n\"" + folder.str() + "/game/\"\r\n2.5\r\n");
}

TEST_F(SetupDialogue, RefusesDelaysOutOfRangeAndRepliesThatAreNotNumbers) {
    Pc& pc = run("0 key n\n"
                 "+10 type " + folder.str() + "/game/\n"
                 "+10 key Enter\n"
                 "+10 key 0 Enter\n"          // below 1: wiped, asked again
                 "+10 key 1 0 Enter\n"        // 10: above 9
                 "+10 key Enter\n"            // empty: 0
                 "+10 type abc\n+10 key Enter\n"  // not a number: Redo from start
                 "+10 key 7 Enter\n");
    EXPECT_EQ(folder.read("game/tavro.cfg"), "\"Zorvan\"\r\n\"n\"\r\n\"" + folder.str() + "/game/\"\r\n7\r\n");
    // The "Redo from start" answer and the question after it stand below the prompt, over
    // the hint line.
    EXPECT_EQ(textRow(pc, 5).rfind("Redo from start", 0), 0u);
    EXPECT_EQ(textRow(pc, 6), "? 7");
}

TEST_F(SetupDialogue, AFolderThatCannotBeUsedIsAskedForAgainWithoutTheDelay) {
    Pc& pc = run("0 key y\n"
                 "+10 type " + folder.str() + "/missing/\n+10 key Enter\n"
                 "+10 key 5 Enter\n"
                 // no separator: tries .../gam
                 "+10 type " + folder.str() + "/game\n+10 key Enter\n"
                 "+10 type " + folder.str() + "/game/\n+10 key Enter\n");
    EXPECT_EQ(folder.read("game/tavro.cfg"), "\"Zorvan\"\r\n\"y\"\r\n\"" + folder.str() + "/game/\"\r\n5\r\n");
    EXPECT_EQ(textRow(pc, 10), "Writing...done.");  // the blanks after "done." wiped the message
    EXPECT_EQ(textRow(pc, 4), "Enter delay factor? 5");
}
