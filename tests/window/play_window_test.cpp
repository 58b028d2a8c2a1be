// The built player in a real window (run under xvfb-run -a): an encoder-made FLI and FLC play
// to their end, with a screenshot taken on the way.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/test_pc.h"
#include "flic/flic.h"
#include "image/png.h"

namespace {

const std::string program = TAVRO_GAME_DIR "/play";

// Three frames of one colour each: entries 1, 2 and 3 are red, green and blue.
std::vector<std::uint8_t> animation(flic::Format format) {
    std::vector<flic::Frame> frames(3);
    for (int i = 0; i < 3; ++i) {
        frames[i].pixels.assign(flic::pictureSize, static_cast<std::uint8_t>(i + 1));
        frames[i].palette.fill(0);
        frames[i].palette[3 * 1 + 0] = 63;
        frames[i].palette[3 * 2 + 1] = 63;
        frames[i].palette[3 * 3 + 2] = 63;
    }
    return flic::encode(frames, format, format == flic::Format::Fli ? 7 : 100);
}

}  // namespace

TEST(PlayWindow, PlaysAnFliAndAnFlcInAWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not built";
    for (const auto format : {flic::Format::Fli, flic::Format::Flc}) {
        testing_pc::ScratchFolder scratch;
        const std::string name = format == flic::Format::Fli ? "anim.fli" : "anim.flc";
        const auto bytes = animation(format);
        scratch.write(name, std::string(bytes.begin(), bytes.end()));
        // 100 ticks a frame: frame 2 shows from about 0 to 98 ms of playback.
        scratch.write("keys.txt", "50 shot second\n");
        const std::string command =
            "cd '" + scratch.str() +
            "' && TAVRO_VIDEO=window TAVRO_CLOCK=virtual TAVRO_SCALE=1 TAVRO_AUDIO=none "
            "TAVRO_SHOTS=. TAVRO_INPUT=keys.txt '" +
            program + "' " + name + " -m1 -t100 > out.txt 2> err.txt";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << name;
        EXPECT_EQ(WEXITSTATUS(raw), 0) << name << ": " << scratch.read("err.txt");
        image::Picture second;
        ASSERT_TRUE(image::readPng(scratch.str() + "/second.png", second)) << name;
        EXPECT_EQ(second.width, 320);
        const std::uint8_t* pixel = second.pixel(160, 100);
        EXPECT_EQ(pixel[0], 0) << name;
        EXPECT_EQ(pixel[1], 255) << name << ": frame 2 is green";
        EXPECT_EQ(pixel[2], 0) << name;
    }
}
