// Helpers of the player tests: small animations made with the encoder, and a run of the player
// on a headless PC with the virtual clock, an input script and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/test_pc.h"
#include "flic/flic.h"
#include "image/png.h"
#include "platform/pc/pc.h"
#include "player/font6.h"
#include "player/player.h"

namespace player_test {

using testing_pc::ScratchFolder;

// The PC of the play program, headless on the virtual clock.
inline platform::PcOptions playerOptions() {
    platform::PcOptions options = testing_pc::headlessOptions();
    options.program = "play";
    return options;
}

// The colours of the fixtures: 0 is the only black and 15 the only white; frame k (from 1)
// fills the screen with index 31 + k, whose red level 4 + k names the frame on a screenshot.
inline std::array<std::uint8_t, 768> basePalette() {
    std::array<std::uint8_t, 768> levels{};
    for (int i = 0; i < 256; ++i) {
        levels[i * 3] = levels[i * 3 + 1] = levels[i * 3 + 2] = 20;
    }
    for (int k = 1; k <= 40; ++k) {
        levels[(31 + k) * 3] = static_cast<std::uint8_t>(4 + k);
        levels[(31 + k) * 3 + 1] = 30;
        levels[(31 + k) * 3 + 2] = 12;
    }
    levels[0] = levels[1] = levels[2] = 0;
    levels[45] = levels[46] = levels[47] = 63;
    return levels;
}

inline std::uint8_t frameIndex(int frame) {
    return static_cast<std::uint8_t>(31 + frame);
}

// Frame k: its own fill with a moving grey band, so the deltas between frames are real.
inline flic::Frame fixtureFrame(int k, const std::array<std::uint8_t, 768>& palette) {
    flic::Frame frame;
    frame.palette = palette;
    frame.pixels.assign(flic::pictureSize, frameIndex(k));
    for (int y = 0; y < 200; ++y)
        for (int x = 100 + 10 * k; x < 110 + 10 * k && x < 320; ++x) frame.pixels[y * 320 + x] = 20;
    return frame;
}

// `paletteOf(k)` gives the colours of frame k (from 1).
template <typename PaletteOf>
std::vector<std::uint8_t> makeAnimation(int frames, flic::Format format, std::uint16_t speed,
                                        PaletteOf paletteOf) {
    std::vector<flic::Frame> pictures;
    for (int k = 1; k <= frames; ++k) pictures.push_back(fixtureFrame(k, paletteOf(k)));
    return flic::encode(pictures, format, speed);
}

inline std::vector<std::uint8_t> makeAnimation(int frames, flic::Format format,
                                               std::uint16_t speed) {
    return makeAnimation(frames, format, speed, [](int) { return basePalette(); });
}

inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The file offsets of the records after the header.
inline std::vector<std::size_t> recordOffsets(const std::vector<std::uint8_t>& file) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = flic::headerSize; at + 16 <= file.size(); at += le32(file, at)) {
        offsets.push_back(at);
        if (le32(file, at) < 16) break;
    }
    return offsets;
}

// The same animation as an encoder would write it without a ring frame.
inline std::vector<std::uint8_t> withoutRingFrame(std::vector<std::uint8_t> file) {
    file.resize(recordOffsets(file).back());
    put32(file, 0, static_cast<std::uint32_t>(file.size()));
    return file;
}

struct PlayResult {
    int status = -1;
    std::string out;         // standard output
    std::int64_t endMs = 0;  // machine time when the player returned
    int modeAfter = -1;
    std::string textRow2;  // row 2 of the text screen at the end, trailing blanks cut
};

struct RunOptions {
    std::string script;  // input script text
    int xmsKb = 65536;
    int startMode = 0x03;
};
inline RunOptions scripted(std::string script) {
    RunOptions options;
    options.script = std::move(script);
    return options;
}
inline RunOptions withXms(int kb) {
    RunOptions options;
    options.xmsKb = kb;
    return options;
}
inline RunOptions startingInMode(int mode) {
    RunOptions options;
    options.startMode = mode;
    return options;
}

// Runs the player in `scratch` (its current folder; shots land there too).
inline PlayResult runPlayer(const ScratchFolder& scratch, const std::vector<std::string>& arguments,
                            const RunOptions& run = {}) {
    platform::PcOptions options = testing_pc::scriptedOptions(scratch, run.script);
    options.program = "play";
    options.xmsKb = run.xmsKb;
    options.shotsDir = scratch.str();
    PlayResult result;
    testing::internal::CaptureStdout();
    try {
        platform::Pc pc(options);
        pc.dos().chdir(scratch.str());
        pc.console().setEcho(true);
        if (run.startMode != 0x03) pc.video().setMode(run.startMode);
        try {
            result.status = player::run(pc, arguments, platform::VideoKind::Headless);
        } catch (const platform::ProgramExit& exit) {
            result.status = exit.status;
        }
        result.endMs = pc.clock().nowNs() / 1'000'000;
        result.modeAfter = pc.video().mode();
        result.textRow2 = testing_pc::textRow(pc, 2);
    } catch (const std::exception& e) {
        result.out = testing::internal::GetCapturedStdout();
        ADD_FAILURE() << "the player raised: " << e.what() << "\n" << result.out;
        return result;
    }
    result.out = testing::internal::GetCapturedStdout();
    return result;
}

inline image::Picture shot(const ScratchFolder& scratch, const std::string& name) {
    image::Picture picture;
    EXPECT_TRUE(image::readPng(scratch.file(name + ".png"), picture)) << name;
    return picture;
}

// The 6-bit level behind an 8-bit channel of a screenshot.
inline int level(std::uint8_t channel) {
    return channel >> 2;
}

// Which fixture frame fills the screen (0 when the pixel shows none of them).
inline int frameShown(const image::Picture& picture, int x = 5, int y = 100) {
    if (picture.width != 320) return 0;
    const std::uint8_t* p = picture.pixel(x, y);
    if (level(p[1]) != 30 && level(p[1]) != 50) return 0;
    return level(p[0]) - 4;
}

// Reads `count` characters of the 6x6 font from a screenshot, the first at (x, y), by the
// pattern of pixels of the background colour (the colour of the cell's blank right-hand
// column). '\x01' for a cell that is no glyph.
inline std::string readText(const image::Picture& picture, int x, int y, int count) {
    std::string text;
    if (picture.width != 320 || picture.height != 200) return "(no picture)";
    const std::uint8_t* bg = picture.pixel(x + 5, y);  // the blank right-hand column
    const std::array<std::uint8_t, 3> background{bg[0], bg[1], bg[2]};
    for (int i = 0; i < count; ++i) {
        char found = '\x01';
        for (int code = 32; code < 128 && found == '\x01'; ++code) {
            bool same = true;
            for (int gy = 0; gy < 6 && same; ++gy)
                for (int gx = 0; gx < 6 && same; ++gx) {
                    const std::uint8_t* p = picture.pixel(x + i * 6 + gx, y + gy);
                    const bool isBackground =
                        p[0] == background[0] && p[1] == background[1] && p[2] == background[2];
                    same =
                        isBackground != player::Font6::ink(static_cast<std::uint8_t>(code), gx, gy);
                }
            if (same) found = code == 127 ? '\x7F' : static_cast<char>(code);
        }
        text += found;
    }
    return text;
}

}  // namespace player_test
