#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../platform/test_pc.h"
#include "setup/dialogue.h"

using namespace platform;
using testing_pc::headlessOptions;
using testing_pc::ScratchFolder;

namespace {

std::string row(Pc& pc, int r) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += static_cast<char>(pc.video().cells()[(r - 1) * 80 + c] & 0xFF);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Runs the dialogue with the keys of `script`; the game folder is `folder`.
void runWith(Pc& pc) {
    try {
        setup::runDialogue(pc);
    } catch (const ProgramExit&) {
        ADD_FAILURE() << "the dialogue waited for more keys than the script has";
    }
}

}  // namespace

TEST(SetupDialogue, AsksThreeQuestionsAndWritesTheFile) {
    ScratchFolder folder;
    folder.write("game/.keep", "");
    folder.write("script.txt",
                 "0 key x Y\n"                       // x does nothing, Y answers
                 "+10 type " + folder.str() + "/game/\n"
                 "+10 key Enter\n"
                 "+10 type 2.5\n"
                 "+10 key Enter\n");
    PcOptions options = headlessOptions();
    options.inputScript = folder.str() + "/script.txt";
    Pc pc(options);
    runWith(pc);
    EXPECT_EQ(row(pc, 1), "Sound Card?");
    EXPECT_EQ(row(pc, 2), "Please enter main directory files are in: " + folder.str() + "/game/");
    EXPECT_EQ(row(pc, 3), "    Example: \"C:\\tavro\\\"");
    EXPECT_EQ(row(pc, 4), "Enter delay factor? 2.5");
    EXPECT_EQ(row(pc, 7), "Sound:     y");
    EXPECT_EQ(row(pc, 8), "Directory: " + folder.str() + "/game/");
    EXPECT_EQ(row(pc, 9), "Delay:     2.5");
    EXPECT_EQ(row(pc, 10), "Writing...done.");
    EXPECT_EQ(row(pc, 13), "Type \"Tavro\" to start.");
    EXPECT_EQ(folder.read("game/tavro.cfg"), "\"Zorvan\"\r\n\"y\"\r\n\"" + folder.str() + "/game/\"\r\n2.5\r\n");
}

TEST(SetupDialogue, RefusesDelaysOutOfRangeAndRepliesThatAreNotNumbers) {
    ScratchFolder folder;
    folder.write("game/.keep", "");
    folder.write("script.txt",
                 "0 key n\n"
                 "+10 type " + folder.str() + "/game/\n"
                 "+10 key Enter\n"
                 "+10 key 0 Enter\n"          // below 1: wiped, asked again
                 "+10 key 1 0 Enter\n"        // 10: above 9
                 "+10 key Enter\n"            // empty: 0
                 "+10 type abc\n+10 key Enter\n"  // not a number: Redo from start
                 "+10 key 7 Enter\n");
    PcOptions options = headlessOptions();
    options.inputScript = folder.str() + "/script.txt";
    Pc pc(options);
    runWith(pc);
    EXPECT_EQ(folder.read("game/tavro.cfg"), "\"Zorvan\"\r\n\"n\"\r\n\"" + folder.str() + "/game/\"\r\n7\r\n");
    // The "Redo from start" answer and the question after it stand below the prompt, over
    // the hint line.
    EXPECT_EQ(row(pc, 5).rfind("Redo from start", 0), 0u);
    EXPECT_EQ(row(pc, 6), "? 7");
}

TEST(SetupDialogue, AFolderThatCannotBeUsedIsAskedForAgainWithoutTheDelay) {
    ScratchFolder folder;
    folder.write("game/.keep", "");
    folder.write("script.txt",
                 "0 key y\n"
                 "+10 type " + folder.str() + "/missing/\n+10 key Enter\n"
                 "+10 key 5 Enter\n"
                 "+10 type " + folder.str() + "/game\n+10 key Enter\n"   // no separator: tries .../gam
                 "+10 type " + folder.str() + "/game/\n+10 key Enter\n");
    PcOptions options = headlessOptions();
    options.inputScript = folder.str() + "/script.txt";
    Pc pc(options);
    runWith(pc);
    EXPECT_EQ(folder.read("game/tavro.cfg"), "\"Zorvan\"\r\n\"y\"\r\n\"" + folder.str() + "/game/\"\r\n5\r\n");
    EXPECT_EQ(row(pc, 10), "Writing...done.");  // the blanks after "done." wiped the message
    EXPECT_EQ(row(pc, 4), "Enter delay factor? 5");
}
