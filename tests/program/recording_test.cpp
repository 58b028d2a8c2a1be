// Recordings of scripted runs (TAVRO_RECORD): what another program (ffmpeg) decodes of them is
// what the screen showed, one frame per 1/70 s of machine time, the intro's player included;
// a recording cut off by SIGKILL plays up to its last whole frame; an existing file is kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/test_pc.h"
#include "image/png.h"

using namespace platform;
using testing_pc::ScratchFolder;

namespace {

const std::string gameFolder = TAVRO_GAME_DIR;

bool builtGame() {
    for (const char* file : {"tavro", "play", "tavro.pal", "fmv/zorvan.fli", "pics/title.pic"})
        if (!std::filesystem::exists(gameFolder + "/" + file)) return false;
    return true;
}

bool haveFfmpeg() {
    return std::system("ffmpeg -version > /dev/null 2>&1") == 0;
}

// A game folder's start with music on, and a script with shots: the title, the intro (in the
// player, a program of its own) and the menu after it.
void prepare(ScratchFolder& start, const std::string& script) {
    start.write("tavro.cfg", "\"Zorvan\"\r\n\"y\"\r\n\"" + gameFolder + "/\"\r\n5\r\n");
    start.write("script.txt", script);
}

const std::string scriptedRun =
    "2500 key Space\n20000 shot title\n25000 key Space\n39000 shot intro\n39500 key Esc\n"
    "41500 shot menu\n60000 shot later\n";

std::string runLine(const ScratchFolder& start, const std::string& extra) {
    return "cd '" + start.str() +
           "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_INPUT=script.txt "
           "TAVRO_SHOTS=. " +
           extra + " '" + gameFolder + "/tavro'";
}

// How many frames ffmpeg decodes, or -1 when it fails.
long decodedFrames(const ScratchFolder& scratch, const std::string& file) {
    const auto result =
        testing_pc::runCommand(scratch,
                               "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                               "stream=nb_read_frames -of csv=p=0 '" +
                                   scratch.file(file) + "'");
    if (result.status != 0) return -1;
    return std::strtol(result.out.c_str(), nullptr, 10);
}

// Frame `n` as ffmpeg decodes it, at 320x200 (the recording doubles mode 13h's pixels).
bool frameAt(const ScratchFolder& scratch, const std::string& file, long n, Picture& picture) {
    const std::string png = scratch.file("frame.png");
    const auto result = testing_pc::runCommand(
        scratch, "ffmpeg -v error -y -i '" + scratch.file(file) + "' -vf 'select=eq(n\\," +
                     std::to_string(n) + "),scale=320:200:flags=neighbor' -frames:v 1 " +
                     "-pix_fmt rgb24 '" + png + "'");
    return result.status == 0 && readPng(png, picture);
}

// The colours agree to the precision of the colour table: ffmpeg widens its 6-bit levels as
// v << 2, the screenshots as v << 2 | v >> 4.
int largestDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return 256;
    int largest = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        largest = std::max(largest, std::abs(int{a.rgb[i]} - int{b.rgb[i]}));
    return largest;
}

std::uint16_t headerFrames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[8] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    return static_cast<std::uint16_t>(header[6] | header[7] << 8);
}

// Where the header says the file ends.
std::uint32_t headerSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[4] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    return header[0] | header[1] << 8 | header[2] << 16 |
           static_cast<std::uint32_t>(header[3]) << 24;
}

// The intro's player starts at 25 s of machine time: frame 1750.
constexpr long introFrame = 25 * 70;

}  // namespace

TEST(Recording, AScriptedRunsRecordingShowsItsScreenshotsAtTheirTimesWithItsMusicInStep) {
    if (!builtGame() || !haveFfmpeg()) GTEST_SKIP() << "needs the built game and ffmpeg";
    ScratchFolder start;
    prepare(start, scriptedRun);
    const auto result = testing_pc::runCommand(
        start, runLine(start, "TAVRO_RECORD=run.fli TAVRO_AUDIO=wav:run.wav"));
    ASSERT_EQ(result.status, 3) << result.err;  // at the menu after the script
    // The run ends at the script's last line, 60 s of machine time: frames 0..4200.
    EXPECT_EQ(decodedFrames(start, "run.fli"), 60 * 70 + 1);
    EXPECT_EQ(headerFrames(start.file("run.fli")), 60 * 70 + 1);
    const auto wav = testing_pc::runCommand(
        start, "ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                   start.file("run.wav") + "'");
    EXPECT_NEAR(std::strtod(wav.out.c_str(), nullptr), 60.0, 1.0 / 70) << wav.err;
    // The intro is played by the player, a program of its own, into the same recording.
    for (const auto& [shot, ms] :
         {std::pair{"title", 20000}, {"intro", 39000}, {"menu", 41500}, {"later", 60000}}) {
        SCOPED_TRACE(shot);
        Picture expected, frame;
        ASSERT_TRUE(readPng(start.file(std::string(shot) + ".png"), expected));
        ASSERT_TRUE(frameAt(start, "run.fli", ms * 70L / 1000, frame));
        EXPECT_LE(largestDifference(expected, frame), 3);
    }
}

// Killed while recording: the header counts only whole frames, and everything written before
// the kill decodes.
TEST(Recording, ARecordingCutOffBySigkillStillPlays) {
    if (!builtGame() || !haveFfmpeg()) GTEST_SKIP() << "needs the built game and ffmpeg";
    ScratchFolder start;
    prepare(start, scriptedRun);
    const std::string file = start.file("cut.flc");
    const auto result = testing_pc::runCommand(
        start, "(" + runLine(start, "TAVRO_RECORD=cut.flc TAVRO_AUDIO=none") +
                   " & p=$!; while [ \"$(stat -c %s '" + file +
                   "' 2>/dev/null || echo 0)\" -lt 1500000 ] && kill -0 $p 2>/dev/null; do "
                   "sleep 0.02; done; kill -9 $p; wait $p)");
    ASSERT_EQ(result.status, 137) << "the run was killed before it ended: " << result.err;
    const long header = headerFrames(file);
    EXPECT_GE(header, 70);
    EXPECT_GE(decodedFrames(start, "cut.flc"), header);
}

TEST(Recording, AnExistingFileIsNeverWrittenOver) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    ScratchFolder start;
    prepare(start, "1000 quit\n");
    start.write("run.fli", "mine");
    const auto result =
        testing_pc::runCommand(start, runLine(start, "TAVRO_RECORD=run.fli TAVRO_AUDIO=none"));
    EXPECT_EQ(result.status, 4) << result.err;  // the recording asked for is not there
    EXPECT_NE(result.err.find("not recording: run.fli exists"), std::string::npos) << result.err;
    EXPECT_EQ(start.read("run.fli"), "mine");
}

// A text screen waiting for a key: the recording shows the cursor blinking every 16 refreshes
// through the wait, as the window does.
TEST(Recording, TheTextCursorBlinksThroughAWait) {
    if (!builtGame() || !haveFfmpeg()) GTEST_SKIP() << "needs the built game and ffmpeg";
    ScratchFolder start;
    start.write("tavro.cfg", "\"Zorvan\"\r\n\"y\"\r\n\"" + gameFolder + "/\"\r\n5\r\n");
    start.write("script.txt", "3000 quit\n");
    const auto result = testing_pc::runCommand(
        start, "cd '" + start.str() +
                   "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none "
                   "TAVRO_INPUT=script.txt TAVRO_RECORD=setup.fli '" +
                   gameFolder + "/setup'");
    ASSERT_EQ(result.status, 0) << result.err;
    const auto frames =
        testing_pc::runCommand(start, "ffmpeg -v error -i '" + start.file("setup.fli") +
                                          "' -f framemd5 - | grep -v '^#' | cut -d, -f6");
    std::vector<std::string> sums;
    std::istringstream lines(frames.out);
    for (std::string line; std::getline(lines, line);) sums.push_back(line);
    ASSERT_EQ(sums.size(), 3u * 70 + 1);
    // From frame 16 (the first phase after the start), a change every 16 frames and none between.
    for (std::size_t i = 17; i < sums.size(); ++i)
        EXPECT_EQ(sums[i] != sums[i - 1], i % 16 == 0) << "frame " << i;
}

// The intro's player killed while it records: the game goes on, and the file ends where its
// header says, every frame of it whole.
TEST(Recording, AKilledChildLeavesNothingPastTheHeader) {
    if (!builtGame() || !haveFfmpeg()) GTEST_SKIP() << "needs the built game and ffmpeg";
    ScratchFolder start;
    prepare(start, "2500 key Space\n25000 key Space\n45000 shot after\n");
    const std::string file = start.file("run.flc");
    const std::string size = "$(stat -c %s '" + file + "' 2>/dev/null || echo 0)";
    const auto result = testing_pc::runCommand(
        start, "(" + runLine(start, "TAVRO_RECORD=run.flc TAVRO_AUDIO=none") +
                   " & p=$!; c=; while [ -z \"$c\" ] && kill -0 $p 2>/dev/null; do "
                   "c=$(pgrep -P $p); done; s=" +
                   size + "; while [ " + size +
                   " -lt $((s + 300000)) ] && kill -0 $c 2>/dev/null; do :; done; "
                   "kill -9 $c; wait $p)");
    ASSERT_EQ(result.status, 3) << result.err;
    EXPECT_TRUE(start.exists("after.png"));
    EXPECT_EQ(headerSize(file), std::filesystem::file_size(file));
    EXPECT_EQ(decodedFrames(start, "run.flc"), headerFrames(file));
}

// A disk that fills before the intro: the game's recording stops at its last whole frame, the
// intro's player does not go on with it, and the run ends with the status that says so.
TEST(Recording, AFullDiskStopsTheRecordingForTheChildToo) {
    if (!builtGame() || !haveFfmpeg()) GTEST_SKIP() << "needs the built game and ffmpeg";
    ScratchFolder start;
    prepare(start, "2500 key Space\n25000 key Space\n39500 key Esc\n45000 quit\n");
    const std::string file = start.file("run.flc");
    const auto result = testing_pc::runCommand(
        start, "trap '' XFSZ; " +
                   runLine(start, "TAVRO_RECORD=run.flc TAVRO_AUDIO=none prlimit --fsize=1500000"));
    EXPECT_EQ(result.status, 4) << result.err;
    EXPECT_NE(result.err.find("recording " + file + " stops"), std::string::npos) << result.err;
    EXPECT_LT(headerFrames(file), introFrame);
    EXPECT_EQ(headerSize(file), std::filesystem::file_size(file));
    EXPECT_EQ(decodedFrames(start, "run.flc"), headerFrames(file));
}

// Our own player plays what the game recorded, scene changes and all: every record fits its
// frame buffer.
TEST(Recording, ThePlayerPlaysTheGamesRecording) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    ScratchFolder start;
    prepare(start, "2500 key Space\n25000 key Space\n39500 key Esc\n45000 quit\n");
    const auto recorded =
        testing_pc::runCommand(start, runLine(start, "TAVRO_RECORD=run.flc TAVRO_AUDIO=none"));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    start.write("play.txt", "");
    const auto played = testing_pc::runCommand(
        start, "cd '" + start.str() +
                   "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_INPUT=play.txt '" +
                   gameFolder + "/play' -t0 -m1 -s run.flc");
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out.find("ERROR"), std::string::npos) << played.out;
}

// An output a run was asked for and could not write: the run plays on and ends with 4, also
// when it was the intro's player (a child) that could not write it.
TEST(Recording, ARunWhoseOutputCouldNotBeWrittenEndsWithFour) {
    if (!builtGame()) GTEST_SKIP() << "the game in " << gameFolder << " is not built";
    struct Case {
        const char* what;
        std::string program, script, variables, arguments;
    };
    const std::string game = "2500 key Space\n25000 key Space\n";
    for (const Case& c : {
             Case{"setup's recording", "setup", "500 quit\n", "TAVRO_RECORD=/nonexistent/run.fli",
                  ""},
             Case{"the game's music", "tavro", "1000 quit\n", "TAVRO_AUDIO=wav:/nonexistent/m.wav",
                  ""},
             Case{"the player's shot", "play", "500 shot taken\n900 quit\n", "",
                  gameFolder + "/fmv/zorvan.fli"},
             Case{"the intro's shot", "tavro", game + "30000 shot taken\n45000 quit\n", "", ""},
         }) {
        SCOPED_TRACE(c.what);
        ScratchFolder start;
        prepare(start, c.script);
        // A folder where a shot's picture would go: that shot cannot be written.
        std::filesystem::create_directory(start.file("taken.png"));
        const auto result = testing_pc::runCommand(
            start, "cd '" + start.str() +
                       "' && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none "
                       "TAVRO_INPUT=script.txt TAVRO_SHOTS=. " +
                       c.variables + " '" + gameFolder + "/" + c.program + "' " + c.arguments);
        EXPECT_EQ(result.status, 4) << result.err;
    }
}
