/*
 * Runs the PC's DOS layer against real files in scratch folders: name lookup, open files and their
 * numbers, the environment, starting programs and file patterns. Most tests change into the
 * scratch folder first, because relative names are resolved from the Dos object's current folder.
 * Failures are caught as BASIC error numbers through errorOf. The environment and shell tests also
 * change the host process's own variables, which each new Pc and each started program can see.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "../support/test_pc.h"

using namespace platform;
using testing_pc::errorOf;
using testing_pc::headlessOptions;
using testing_pc::ScratchFolder;

TEST(Dos, NamesMatchWithoutRegardToCaseAndEitherSeparator) {
    ScratchFolder root;
    root.write("Data/Sub/File.TXT", "hello");
    Pc pc(headlessOptions());
    Dos& dos = pc.dos();
    dos.chdir(root.str());
    EXPECT_TRUE(dos.fileExists("data\\sub\\file.txt"));
    EXPECT_TRUE(dos.fileExists("DATA/SUB/FILE.txt"));
    // The resolved path carries the case stored on disk, since the host's file system may tell the
    // cases apart.
    EXPECT_EQ(dos.resolve("data\\SUB\\file.txt"), root.str() + "/Data/Sub/File.TXT");
    dos.chdir("DATA\\sub");
    EXPECT_EQ(dos.currentFolder(), root.str() + "/Data/Sub");
    dos.chdir("..");
    EXPECT_EQ(dos.currentFolder(), root.str() + "/Data");
    // The name is looked up from Data, where the step up with ".." has just led.
    DosFile& f = dos.open(1, "sub/FILE.txt", FileMode::ReadOnly);
    char buffer[8] = {};
    // Eight bytes are asked for and five exist, so the count is short and not an error. The zeroed
    // buffer ends the string.
    EXPECT_EQ(f.read(buffer, 8), 5u);
    EXPECT_EQ(std::string(buffer), "hello");
}

// A missing file is 53, but a missing folder on the way to it is 76. The cases share one Dos, and
// a failed chdir must leave the current folder alone, or the later "data/..." names would give 76
// as well.
TEST(Dos, ErrorsCarryBasicNumbers) {
    ScratchFolder root;
    root.write("data/a.txt", "1");
    Pc pc(headlessOptions());
    Dos& dos = pc.dos();
    dos.chdir(root.str());
    struct Case {
        const char* what;
        int code;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"missing file", 53, [&] { dos.open(1, "data/none.txt", FileMode::Input); }},
        {"missing folder on the way", 76, [&] { dos.open(1, "nodir/a.txt", FileMode::Input); }},
        {"chdir to a missing folder", 76, [&] { dos.chdir("nowhere"); }},
        {"chdir to a file", 76, [&] { dos.chdir("data/a.txt"); }},
        {"chdir to nothing", 5, [&] { dos.chdir(""); }},
        {"open a folder", 75, [&] { dos.open(1, "data", FileMode::Input); }},
        {"kill a missing file", 53, [&] { dos.kill("data/none.txt"); }},
        {"read past the end", 62,
         [&] {
             // The file holds a single item: the first number is read, the second runs past the
             // end.
             dos.open(2, "data/a.txt", FileMode::Input).items();
             dos.file(2).items().readNumber();
             dos.file(2).items().readNumber();
         }},
        {"bad file number", 52, [&] { dos.file(99); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.action), c.code) << c.what;
        // Case by case, files may be left open, as number 2 is after the read past the end, so
        // each case starts with none.
        dos.closeAll();
    }
}

TEST(Dos, FileNumbersAndCloseAll) {
    ScratchFolder root;
    root.write("a", "1");
    Pc pc(headlessOptions());
    Dos& dos = pc.dos();
    dos.chdir(root.str());
    EXPECT_EQ(dos.freeFile(), 1);
    dos.open(1, "a", FileMode::Input);
    EXPECT_EQ(dos.freeFile(), 2);
    // The number is what is taken: opening under 1 again fails with 55 before anything is closed
    // or replaced.
    EXPECT_EQ(errorOf([&] { dos.open(1, "a", FileMode::Input); }), 55);
    dos.open(2, "b", FileMode::Binary);  // binary access creates the file
    EXPECT_TRUE(std::filesystem::exists(root.path() / "b"));
    dos.closeAll();
    EXPECT_FALSE(dos.isOpen(1));
    EXPECT_EQ(dos.freeFile(), 1);
}

TEST(Dos, FileSizeNeedsNoWriteAccessAndCreatesNothing) {
    ScratchFolder root;
    root.write("three", "abc");
    Pc pc(headlessOptions());
    pc.dos().chdir(root.str());
    // The size is an optional, so a missing file can be told from an empty one.
    EXPECT_EQ(pc.dos().fileSize("THREE"), 3u);
    EXPECT_FALSE(pc.dos().fileSize("missing").has_value());
    EXPECT_FALSE(std::filesystem::exists(root.path() / "missing"));
}

TEST(Dos, EnvironmentIsTheProcessEnvironmentPlusThePcsOwn) {
    ::setenv("TAVRO_TEST_VALUE", "42", 1);
    Pc pc(headlessOptions());
    EXPECT_EQ(pc.dos().environ("TAVRO_TEST_VALUE"), "42");
    // An unset variable reads as "", as in BASIC, so a program can't tell it from an empty one.
    EXPECT_EQ(pc.dos().environ("NO_SUCH_VARIABLE_HERE"), "");
    pc.dos().setEnviron("BLASTER", "A220 I5 D1");
    // Names are matched without regard to case, unlike those of the host's environment.
    EXPECT_EQ(pc.dos().environ("blaster"), "A220 I5 D1");
    EXPECT_GT(pc.dos().freeMemory(), 0);
}

// The PC always has its sound card, whether or not the host can play music (these PCs have no
// audio output at all); a value the user set, even an empty one, is the one the programs see.
TEST(Dos, BlasterIsTheSoundCardsUnlessTheUserSetOne) {
    struct Case {
        const char* user;  // nullptr: not set
        const char* seen;
    };
    for (const Case& c :
         {Case{nullptr, "A220 I5 D1 H5 T6"}, Case{"A240 I7 D3", "A240 I7 D3"}, Case{"", ""}}) {
        SCOPED_TRACE(c.user ? c.user : "(unset)");
        // Set before the Pc is built, so that the value is there when the Pc decides on its own.
        // Unset and empty have to stay apart here: only the unset one gets the card's default.
        if (c.user)
            ::setenv("BLASTER", c.user, 1);
        else
            ::unsetenv("BLASTER");
        for (AudioKind kind : {AudioKind::None, AudioKind::Sdl}) {
            PcOptions options = headlessOptions();
            // The soundfont doesn't exist, so even the Sdl kind has no instruments to play with.
            options.audio = {kind, "", "/nonexistent/soundfont.sf2"};
            Pc pc(options);
            EXPECT_EQ(pc.dos().environ("BLASTER"), c.seen);
        }
    }
    ::unsetenv("BLASTER");
}

namespace {

// A program of ours in `folder`: a shell script that notes where it ran, its arguments and
// whether it saw an input script, then ends with status 7.
void writeNotingProgram(const ScratchFolder& root, const std::string& folder,
                        const std::string& name, const std::string& notes) {
    // Each argument is put in brackets to show where one ends and the next begins.
    // ${TAVRO_INPUT-unset} gives "unset" only when the variable is absent, not when it is empty.
    // The notes path is quoted because it may hold blanks.
    root.write(folder + "/" + name, "#!/bin/sh\npwd > '" + notes +
                                        "/where.txt'\nprintf '[%s]' \"$@\" > '" + notes +
                                        "/args.txt'\necho \"${TAVRO_INPUT-unset}\" > '" + notes +
                                        "/input.txt'\nexit 7\n");
    // Without the execute permission the host would refuse to start the script.
    std::filesystem::permissions(root.path() / folder / name, std::filesystem::perms::owner_all);
}

}  // namespace

TEST(Dos, ShellStartsOurProgramInTheCurrentFolderWithTheLineSplitAsDosDid) {
    ScratchFolder root;
    writeNotingProgram(root, "programs", "child", root.str());
    PcOptions options = headlessOptions();
    options.programFolder = root.file("programs");
    Pc pc(options);
    // Writing a file is a way to create the folder "here", which the program is then started from.
    root.write("here/x", "");
    pc.dos().chdir(root.file("here"));
    ::setenv("TAVRO_INPUT", "/nonexistent/script", 1);
    // CHILD.EXE has to find the script named child, so case and extension are dropped. Blanks and
    // tabs separate arguments, a run of them counts once, and quotes keep "two words" together.
    const int status = pc.dos().shell("CHILD.EXE one  \"two words\"\t-x");
    ::unsetenv("TAVRO_INPUT");
    EXPECT_EQ(status, 7);
    EXPECT_EQ(root.read("where.txt"), root.file("here") + "\n");
    EXPECT_EQ(root.read("args.txt"), "[one][two words][-x]");
    EXPECT_EQ(root.read("input.txt"), "unset\n");  // the script goes on through the PC itself
}

// Only the programs' own folder is looked in: never the host's PATH, nor a folder the name
// carries. The folder itself may hold any character, ':' and blanks included.
TEST(Dos, ShellFindsOnlyTheProgramsInTheProgramsOwnFolder) {
    ScratchFolder root;
    // The two programs in bin are decoys that note their runs in bin itself, so a wrong choice
    // leaves a trace there. The right play writes to its own folder.
    writeNotingProgram(root, "bin", "play", root.str() + "/bin");
    writeNotingProgram(root, "bin", "other", root.str() + "/bin");
    writeNotingProgram(root, "my: games", "play", root.str() + "/my: games");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (root.file("bin") + ":" + path).c_str(), 1);
    PcOptions options = headlessOptions();
    options.programFolder = root.file("my: games");
    Pc pc(options);
    pc.dos().chdir(root.str());
    EXPECT_EQ(pc.dos().shell("play zorvan.fli"), 7);
    EXPECT_EQ(root.read("my: games/args.txt"), "[zorvan.fli]");
    // Each line would run something if the lookup were looser: other is first on PATH, sh is the
    // host's, ..\bin\play reaches a decoy from the program folder, and pl* would match play as a
    // pattern. An empty line does nothing and gives 0; the others give 127, a shell's status for a
    // command not found.
    for (const char* line : {"other", "sh -c true", "..\\bin\\play", "/bin/sh", "pl*", ""}) {
        // Clears the last message, so the next one is on row 1 again.
        pc.console().cls();
        EXPECT_EQ(pc.dos().shell(line), *line ? 127 : 0) << line;
        if (*line) {
            EXPECT_EQ(testing_pc::textRow(pc, 1), "Bad command or file name") << line;
        }
    }
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(root.exists("bin/where.txt"));  // the play and other first on PATH never ran
}

TEST(Dos, FindFilesMatchesDosPatterns) {
    ScratchFolder root;
    root.write("anim.fli", "x");
    root.write("ANIM2.FLC", "x");
    root.write("other.txt", "x");
    Pc pc(headlessOptions());
    pc.dos().chdir(root.str());
    EXPECT_EQ(pc.dos().findFiles("ANIM.FLI"), std::vector<std::string>{"anim.fli"});
    // Only the count is compared, so the order of the matches is left open. Both * and ? work
    // across case: ANIM2.FLC matches too.
    EXPECT_EQ(pc.dos().findFiles("anim*.fl?").size(), 2u);
    EXPECT_EQ(errorOf([&] { pc.dos().findFiles("nodir/*.fli"); }), 76);
}
