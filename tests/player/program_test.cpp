// The built program: exit statuses and UTF-8 text on standard output, a scripted headless run.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>

#include "player_support.h"

using namespace player_test;

namespace {

const std::string program = TAVRO_GAME_DIR "/play";

struct Output {
    int status = -1;
    std::string out;
};

Output runProgram(const ScratchFolder& scratch, const std::string& arguments,
                  const std::string& script = "") {
    std::string command =
        "cd '" + scratch.str() + "' && TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_SHOTS=. ";
    if (!script.empty()) {
        scratch.write("keys.txt", script);
        command += "TAVRO_INPUT=keys.txt ";
    }
    command += "'" + program + "' " + arguments + " 2>/dev/null";
    Output output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.out.append(buffer, n);
    const int status = ::pclose(pipe);
    output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

class Program : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not built";
        scratch.write("anim.flc", makeAnimation(3, flic::Format::Flc, 100));
    }
    ScratchFolder scratch;
};

TEST_F(Program, ExitStatusesAndUtf8Text) {
    const Output usage = runProgram(scratch, "");
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.out.find("                   ↑         ↑\n"), std::string::npos);
    EXPECT_NE(usage.out.find("to N µ-seconds\n"), std::string::npos);
    EXPECT_EQ(runProgram(scratch, "-?").status, 0);
    const Output info = runProgram(scratch, "anim -i");
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Original delay (µs):              100\n"), std::string::npos);
    const Output missing = runProgram(scratch, "nothing");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("ERROR!  File not found.\n"), std::string::npos);
}

TEST_F(Program, PlaysWithScriptedKeysAndScreenshots) {
    // 100 ticks a frame: frame 2 until about 107 ms, frame 3 until 205.
    const Output played = runProgram(scratch, "ANIM -h", "50 key +\n150 shot three\n250 key Esc\n");
    EXPECT_EQ(played.status, 0);
    EXPECT_NE(played.out.find("Last timedelay while playing ANIM.FLC was 101.\n"),
              std::string::npos);
    const image::Picture three = shot(scratch, "three");
    EXPECT_EQ(frameShown(three), 3);
    EXPECT_EQ(readText(three, 236, 194, 14), "Frame #:     3");
    // Closing the window ends playback as Esc does.
    EXPECT_EQ(runProgram(scratch, "anim -t1", "300 quit\n").status, 0);
}

// Without an input script nothing can press the key that ends a loop for ever (a one-frame
// file shows until Esc, whatever -m says; -m65535 loops for ever): the headless run ends with
// status 3 once it has polled with nothing new to show for the grace time. A bounded pass
// still ends by itself.
TEST_F(Program, APlayNoKeyCanEndStopsWithStatus3) {
    scratch.write("one.fli", makeAnimation(1, flic::Format::Fli, 5));
    const struct {
        const char* arguments;
        int status;
    } cases[] = {
        {"one", 3},      {"one -m65535", 3}, {"one -m1 -t60 -d", 3}, {"anim -m65535 -t20", 3},
        {"anim -m2", 0},
    };
    for (const auto& c : cases) {
        const std::string command = "cd '" + scratch.str() +
                                    "' && TAVRO_VIDEO=headless TAVRO_CLOCK=virtual timeout 60 '" +
                                    program + "' " + c.arguments + " > /dev/null 2> err.txt";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.arguments;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.arguments;
        EXPECT_EQ(scratch.read("err.txt"), c.status == 3 ? "input script exhausted\n" : "")
            << c.arguments;
    }
}

}  // namespace
