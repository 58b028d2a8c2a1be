// Each built program refuses a bad input script the same way: "PROGRAM: FILE:LINE: what is
// wrong" (or "PROGRAM: FILE: ..." when the file cannot be read) on standard error, status 2.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/test_pc.h"

using testing_pc::CommandResult;
using testing_pc::runCommand;
using testing_pc::ScratchFolder;

namespace {

// TAVRO_GAME_DIR has to be a string literal defined by the build. It carries no final slash, so
// the uses below add one before the program name.
const std::string gameFolder = TAVRO_GAME_DIR;

// Starts the program from inside the scratch folder, with the script path and the program path in
// single quotes, so neither may contain a single quote. A program that accepted a bad script and
// ran on would be ended by `timeout` after 60 s, with status 124 instead of the expected 2.
CommandResult runWithScript(const ScratchFolder& folder, const std::string& program,
                            const std::string& script) {
    return runCommand(folder, "cd '" + folder.str() +
                                  "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual"
                                  " TAVRO_AUDIO=none TAVRO_INPUT='" +
                                  script + "' timeout 60 '" + gameFolder + "/" + program +
                                  "' < /dev/null");
}

}  // namespace

TEST(ScriptErrors, EveryProgramReportsTheLineAndEndsWithStatusTwo) {
    struct Case {
        const char* text;  // nullptr: the script is not a file (see `expected`)
        const char* expected;
    };
    const Case cases[] = {
        {"92233720368548 key Esc\n", "script.txt:1: time '92233720368548' is too large"},
        {"# fine\n100 key a\n12345678901234567890123 key Esc\n",
         "script.txt:3: time '12345678901234567890123' is too large"},
        {"100 key Escape\n", "script.txt:1: unknown key name 'Escape'"},
        {"100 key a\n+x key b\n", "script.txt:2: expected a time in milliseconds or +N, got '+x'"},
        {nullptr, "folder: cannot read the input script: it is a folder"},
        {nullptr, "missing: cannot read the input script: No such file or directory"},
        {nullptr, "fifo: cannot read the input script: it is not a regular file"},
    };
    for (const char* program : {"tavro", "setup", "play"}) {
        // The skip leaves the whole test, so the programs after a missing one are not tried
        // either.
        if (!std::filesystem::exists(gameFolder + "/" + program))
            GTEST_SKIP() << program << " is not built";
        for (const Case& c : cases) {
            ScratchFolder folder;
            std::filesystem::create_directory(folder.file("folder"));
            ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
            std::string script = "script.txt";
            if (c.text) {
                folder.write(script, c.text);
            } else {
                // The script's name is the part of `expected` before its first colon, such as
                // `fifo`. Nothing creates `missing`, which gives the unreadable-file case.
                script = std::string(c.expected).substr(0, std::string(c.expected).find(':'));
            }
            const CommandResult run = runWithScript(folder, program, folder.file(script));
            EXPECT_EQ(run.status, 2) << program << " with " << c.expected;
            const std::string expected =
                std::string(program) + ": " + folder.str() + "/" + c.expected;
            // `rfind` from position 0 matches only at the start, so text may follow the expected
            // message, but the newline count below keeps it to one line.
            EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}
