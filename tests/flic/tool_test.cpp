// The flic tool, run as a program: make, frames and info, and its failures.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "../support/test_pc.h"
#include "flic_test_support.h"
#include "platform/indexed_png.h"
#include "platform/png.h"

namespace {

using namespace flictest;

struct ToolRun {
    int status;
    std::string out, err;
};

class ToolTest : public ::testing::Test {
protected:
    ToolRun run(const std::string& arguments) {
        const std::string out = folder.str() + "/out.txt", err = folder.str() + "/err.txt";
        const std::string command =
            std::string(TAVRO_GAME_DIR "/flic ") + arguments + " >" + out + " 2>" + err;
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.read("out.txt"),
                folder.read("err.txt")};
    }
    std::string path(const std::string& name) const { return folder.file(name); }
    void writePng(const std::string& name, const flic::Frame& frame) {
        platform::IndexedPicture png;
        png.width = 320;
        png.height = 200;
        png.pixels = frame.pixels;
        // 8-bit levels whose top six bits are the frame's; the low bits must not matter.
        for (int i = 0; i < 768; ++i)
            png.palette[i] = static_cast<std::uint8_t>(frame.palette[i] << 2 | (i & 3));
        std::string error;
        ASSERT_TRUE(platform::writeIndexedPng(path(name), png, error)) << error;
    }
    testing_pc::ScratchFolder folder;
};

TEST_F(ToolTest, FramesGiveBackWhatMakeWasGiven) {
    const auto frames = busySequence(4, 21);
    std::string names;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string name = "in" + std::to_string(i) + ".png";
        writePng(name, frames[i]);
        names += " " + path(name);
    }
    for (const char* out : {"anim.fli", "ANIM2.FLC"}) {
        SCOPED_TRACE(out);
        const ToolRun made = run(std::string("make ") + path(out) + " --speed 7" + names);
        ASSERT_EQ(made.status, 0) << made.err;
        const ToolRun shown = run("frames " + path(out) + " " + path(std::string(out) + ".d"));
        ASSERT_EQ(shown.status, 0) << shown.err;
        // Four frames and the ring frame, which shows frame 1 again.
        for (std::size_t i = 0; i <= frames.size(); ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "/%04zu.png", i + 1);
            platform::IndexedPicture png;
            std::string error;
            ASSERT_TRUE(platform::readIndexedPng(path(std::string(out) + ".d") + name, png, error))
                << error;
            const flic::Frame& expected = frames[i % frames.size()];
            EXPECT_EQ(png.pixels, expected.pixels) << name;
            for (int c = 0; c < 768; ++c) {
                const int v = expected.palette[c];
                ASSERT_EQ(png.palette[c], (v << 2) | (v >> 4)) << name << " level " << c;
            }
        }
        EXPECT_FALSE(std::filesystem::exists(path(std::string(out) + ".d/0006.png")));
    }
    const ToolRun info = run("info " + path("anim.fli"));
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("filetype:        fli\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("frames:          4\n"), std::string::npos);
    EXPECT_NE(info.out.find("original delay:  100\n"), std::string::npos);  // 7 x 100/7
    EXPECT_NE(info.out.find("frame 1: COLOR_64 BYTE_RUN\n"), std::string::npos);
    EXPECT_NE(info.out.find("ring frame: "), std::string::npos);
}

TEST_F(ToolTest, InfoListsTheChunksOfEveryFrame) {
    const Bytes first = record(join({chunk(flic::pstamp, {}), chunk(flic::black, {})}), 2);
    const Bytes bytes = file(3,
                             join({record(Bytes(4, 0), 0, flic::prefixType), first, record({}, 0),
                                   record(chunk(25, {}), 1)}),
                             flic::magicFlc);
    folder.write("x.flc", bytes);
    const ToolRun info = run("info " + path("x.flc"));
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(
                  "filetype:        flc\nfilesize:        " + std::to_string(bytes.size()) + "\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find(
                  "frame 1: PSTAMP BLACK\nframe 2: (no chunks)\nframe 3: type 25\nno ring frame\n"),
              std::string::npos)
        << info.out;
    const ToolRun frames = run("frames " + path("x.flc") + " " + path("x"));
    EXPECT_EQ(frames.status, 1);
    EXPECT_NE(frames.err.find("flic: "), std::string::npos);
    EXPECT_NE(frames.err.find("unknown chunk type 25 in frame 3"), std::string::npos) << frames.err;
    EXPECT_TRUE(std::filesystem::exists(path("x/0002.png")));
}

TEST_F(ToolTest, Failures) {
    platform::Picture rgb;
    rgb.width = 320;
    rgb.height = 200;
    rgb.rgb.assign(320 * 200 * 3, 9);
    ASSERT_TRUE(platform::writePng(path("rgb.png"), rgb));
    platform::IndexedPicture big;
    big.width = 640;
    big.height = 480;
    big.pixels.assign(640 * 480, 1);
    std::string error;
    ASSERT_TRUE(platform::writeIndexedPng(path("big.png"), big, error));
    writePng("ok.png", solidFrame(1));
    folder.write("junk.fli", std::string(200, 'x'));
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"make " + path("a.fli") + " " + path("rgb.png"), 1, "rgb.png: not an indexed PNG"},
        {"make " + path("a.fli") + " " + path("big.png"), 1, "big.png: 640x480, not 320x200"},
        {"make " + path("a.fli") + " " + path("none.png"), 1, "none.png: "},
        {"info " + path("none.fli"), 1, "none.fli: cannot open"},
        {"info " + path("junk.fli"), 1, "junk.fli: not an FLI or FLC file"},
        {"make " + path("a.gif") + " " + path("ok.png"), 2, "must end in .fli or .flc"},
        {"make " + path("a.fli") + " --speed 70000 " + path("ok.png"), 2, "--speed"},
        {"make " + path("a.fli") + " --speed", 2, "--speed"},
        {"make " + path("a.fli"), 2, "at least one PNG"},
        {"info", 2, "usage: flic info FILE"},
        {"", 2, "usage:"},
        {"play x", 2, "unknown command: play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err.rfind("flic: ", 0) == 0 || c.message == "usage:", true) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(path("a.fli")));
}

}  // namespace
