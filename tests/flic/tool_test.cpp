// The flic tool, run as a program: make, frames and info, and its failures.
#include <sys/wait.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "../support/test_pc.h"
#include "flic_test_support.h"
#include "image/indexed_png.h"
#include "image/png.h"
#include "platform/host/png_file.h"

namespace {

using namespace flictest;

// `status` is the tool's exit code, or -1 when it did not exit normally. `out` and `err` are
// copies of the captured text, so they outlive the next run, which overwrites the files they came
// from.
struct ToolRun {
    int status;
    std::string out, err;
};

class ToolTest : public ::testing::Test {
protected:
    // Runs the tool with `arguments`, after the shell's `prefix` (limits, the environment).
    ToolRun run(const std::string& arguments, const std::string& prefix = "") {
        const std::string out = folder.str() + "/out.txt", err = folder.str() + "/err.txt";
        const std::string command =
            prefix + std::string(TAVRO_GAME_DIR "/flic ") + arguments + " >" + out + " 2>" + err;
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.read("out.txt"),
                folder.read("err.txt")};
    }
    std::string path(const std::string& name) const { return folder.file(name); }
    void writePng(const std::string& name, const flic::Frame& frame) {
        image::IndexedPicture png;
        png.width = 320;
        png.height = 200;
        png.pixels = frame.pixels;
        // 8-bit levels whose top six bits are the frame's; the low bits must not matter.
        for (int i = 0; i < 768; ++i)
            png.palette[i] = static_cast<std::uint8_t>(frame.palette[i] << 2 | (i & 3));
        std::string error;
        ASSERT_TRUE(image::writeIndexedPng(path(name), png, error)) << error;
    }
    // Three busy pictures as b0.png, b1.png and b2.png; their paths, each after a space.
    std::string writeBusyPngs() {
        const auto frames = busySequence(3, 5);
        std::string names;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            writePng("b" + std::to_string(i) + ".png", frames[i]);
            names += " " + path("b" + std::to_string(i) + ".png");
        }
        return names;
    }
    // A PNG of `channels` 8-bit channels per pixel: 1 grey, 3 RGB, 4 RGBA.
    void writeColourPng(const std::string& name, const Bytes& pixels, int channels) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 320;
        image.height = 200;
        image.format = channels == 1   ? PNG_FORMAT_GRAY
                       : channels == 3 ? PNG_FORMAT_RGB
                                       : PNG_FORMAT_RGBA;
        ASSERT_EQ(pixels.size(), 64000u * channels);
        ASSERT_TRUE(
            png_image_write_to_file(&image, path(name).c_str(), 0, pixels.data(), 0, nullptr))
            << image.message;
    }
    // An RGB PNG of 16 bits per channel.
    void writeWidePng(const std::string& name, const std::vector<std::uint16_t>& rgb) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 320;
        image.height = 200;
        image.format = PNG_FORMAT_LINEAR_RGB;
        ASSERT_TRUE(png_image_write_to_file(&image, path(name).c_str(), 0, rgb.data(), 0, nullptr))
            << image.message;
    }
    // Frame n of what `frames` wrote into `dir`, as red, green and blue per pixel.
    Bytes framePixels(const std::string& dir, int n) {
        char name[24];
        std::snprintf(name, sizeof name, "/%04d.png", n);
        image::IndexedPicture png;
        std::string error;
        EXPECT_TRUE(image::readIndexedPng(path(dir) + name, png, error)) << error;
        Bytes rgb;
        for (std::uint8_t index : png.pixels)
            for (int c = 0; c < 3; ++c) rgb.push_back(png.palette[index * 3 + c]);
        return rgb;
    }
    testing_pc::ScratchFolder folder;
};

// Red, green and blue pictures of `colours` colours in 8-bit levels (low bits set too): bands of
// them moving down the screen over black.
std::vector<Bytes> colourFrames(int count, int colours) {
    std::vector<Bytes> frames;
    for (int n = 0; n < count; ++n) {
        Bytes rgb;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // Colour 0 fills four fifths of the rows and the other 40 rows cycle through the
                // colours. For n = 0 those are rows 160 to 199, for n = 1 rows 157 to 196. Each
                // holds 320 consecutive values, so with up to 320 colours every one occurs.
                const int c = (y + 3 * n) / 4 % 50 < 40 ? 0 : (x + y * 7 + n) % colours;
                // Red alone tells colours below 256 apart; from 256 on it repeats and green
                // changes as well, from 7 to 107.
                rgb.push_back(static_cast<std::uint8_t>(c));
                rgb.push_back(static_cast<std::uint8_t>(c / 256 * 100 + 7));
                // The product is taken first and the lowest bit set after it, then the cast keeps
                // eight bits: c = 10 gives 370 | 1 = 371, stored as 115.
                rgb.push_back(static_cast<std::uint8_t>(c * 37 | 1));
            }
        frames.push_back(rgb);
    }
    return frames;
}

// The 8-bit levels a 6-bit level stands for, as `frames` writes FLI colours.
Bytes asSixBit(Bytes rgb) {
    // The top two bits are repeated in the low two, so the range still ends at 255: 131 becomes
    // 128 | 2 = 130, and 255 stays 255. `rgb` is a copy, so the caller's picture keeps its levels.
    for (auto& v : rgb) v = static_cast<std::uint8_t>((v >> 2) << 2 | v >> 6);
    return rgb;
}

TEST_F(ToolTest, FramesGiveBackWhatMakeWasGiven) {
    const auto frames = busySequence(4, 21);
    // Each name is added with a space before it, so the list can follow directly on the last
    // option.
    std::string names;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string name = "in" + std::to_string(i) + ".png";
        writePng(name, frames[i]);
        names += " " + path(name);
    }
    // The format follows from the file name's extension, in capitals too. The loop runs the whole
    // round trip once for each format.
    for (const char* out : {"anim.fli", "ANIM2.FLC"}) {
        SCOPED_TRACE(out);
        const ToolRun made = run(std::string("make ") + path(out) + " --speed 7" + names);
        ASSERT_EQ(made.status, 0) << made.err;
        // The test does not create the output folder; `frames` has to do it.
        const ToolRun shown = run("frames " + path(out) + " " + path(std::string(out) + ".d"));
        ASSERT_EQ(shown.status, 0) << shown.err;
        // Four frames and the ring frame, which shows frame 1 again.
        for (std::size_t i = 0; i <= frames.size(); ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "/%04zu.png", i + 1);
            image::IndexedPicture png;
            std::string error;
            ASSERT_TRUE(image::readIndexedPng(path(std::string(out) + ".d") + name, png, error))
                << error;
            // The remainder brings the ring frame back to the start: i = 4 is compared with
            // frames[0].
            const flic::Frame& expected = frames[i % frames.size()];
            EXPECT_EQ(png.pixels, expected.pixels) << name;
            // The FLC file keeps the PNG's 8-bit levels; the FLI file their top six bits.
            const bool flc = std::string(out).find(".FLC") != std::string::npos;
            for (int c = 0; c < 768; ++c) {
                // For v = 33 at c = 5 the FLC file must give 132 | 1 = 133, the level writePng
                // stored, and the FLI file 132 | 2 = 134, where the low bits come from the level
                // itself.
                const int v = expected.palette[c];
                ASSERT_EQ(png.palette[c], flc ? (v << 2 | (c & 3)) : (v << 2) | (v >> 4))
                    << name << " level " << c;
            }
        }
        // Four pictures and the ring frame make 0001 to 0005; a sixth file would mean that
        // `frames` ran past the ring.
        EXPECT_FALSE(std::filesystem::exists(path(std::string(out) + ".d/0006.png")));
    }
    const ToolRun info = run("info " + path("anim.fli"));
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("filetype:        fli\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("frames:          4\n"), std::string::npos);
    EXPECT_NE(info.out.find("speed:           7 ticks of 1/70 s\n"), std::string::npos);
    EXPECT_NE(info.out.find("original delay:  100 \u00B5s in play (ticks of 1/1024 s)\n"),
              std::string::npos);  // 7 x 100/7
    EXPECT_NE(info.out.find("frame 1: COLOR_64 BYTE_RUN\n"), std::string::npos);
    EXPECT_NE(info.out.find("ring frame: "), std::string::npos);
}

TEST_F(ToolTest, InfoListsTheChunksOfEveryFrame) {
    // The second argument of record() is the number of chunks in the frame, here two, and has to
    // agree with what is joined.
    const Bytes first = record(join({chunk(flic::pstamp, {}), chunk(flic::black, {})}), 2);
    // The header's 3 does not count the prefix record in front, and no ring frame follows. The
    // second frame is empty and the third holds a chunk type the decoder does not know.
    const Bytes bytes = file(3,
                             join({record(Bytes(4, 0), 0, flic::prefixType), first, record({}, 0),
                                   record(chunk(25, {}), 1)}),
                             flic::magicFlc);
    folder.write("x.flc", bytes);
    // `info` lists chunks without having to decode them, so the unknown type is shown by its
    // number and the status stays 0. The same file makes `frames` fail further down.
    const ToolRun info = run("info " + path("x.flc"));
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("filetype:        flc\nfilesize:        " +
                            std::to_string(bytes.size()) + " bytes\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("speed:           5 ms\noriginal delay:  5 \u00B5s in play"),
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
    // The frames ahead of the bad one stay on disk after the failure.
    EXPECT_TRUE(std::filesystem::exists(path("x/0002.png")));
}

// RGB and grey pictures are taken exactly as they are, up to 256 colours each; FLC files keep
// their 8-bit levels, FLI files six bits of them.
TEST_F(ToolTest, MakeTakesRgbAndGreyPictures) {
    const auto rgb = colourFrames(4, 256);
    Bytes grey, opaque;
    for (int i = 0; i < 64000; ++i) {
        // 320 columns are squeezed into 256 levels: x = 2 gives 8 / 5 = 1 and x = 319 gives 1276 /
        // 5 = 255. No level is skipped, so the picture needs a full palette.
        grey.push_back(static_cast<std::uint8_t>(i % 320 * 4 / 5));  // 256 levels of grey
        // The second RGB picture again with every alpha at 255. An alpha channel is no reason to
        // refuse a picture as long as each pixel is opaque, and the frame must equal the one made
        // from RGB.
        for (int c = 0; c < 3; ++c) opaque.push_back(rgb[1][i * 3 + c]);
        opaque.push_back(255);
    }
    std::string names;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        writeColourPng("rgb" + std::to_string(i) + ".png", rgb[i], 3);
        names += " " + path("rgb" + std::to_string(i) + ".png");
    }
    writeColourPng("grey.png", grey, 1);
    writeColourPng("rgba.png", opaque, 4);
    names += " " + path("grey.png") + " " + path("rgba.png");
    Bytes greyRgb;
    for (std::uint8_t v : grey) greyRgb.insert(greyRgb.end(), 3, v);
    // In the order of the command line: four RGB pictures, the grey one, then the RGBA one, which
    // must look like rgb[1].
    std::vector<Bytes> expected = rgb;
    expected.push_back(greyRgb);
    expected.push_back(rgb[1]);
    for (const char* out : {"c.flc", "c.fli"}) {
        SCOPED_TRACE(out);
        const bool flc = std::string(out) == "c.flc";
        const ToolRun made = run("make " + path(out) + names);
        ASSERT_EQ(made.status, 0) << made.err;
        const ToolRun shown = run("frames " + path(out) + " " + path(std::string(out) + ".d"));
        ASSERT_EQ(shown.status, 0) << shown.err;
        // Covers the six pictures; the ring frame that follows them is not compared here.
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(framePixels(std::string(out) + ".d", static_cast<int>(i) + 1) ==
                        (flc ? expected[i] : asSixBit(expected[i])))
                << "frame " << i + 1;
    }
    // The four colour pictures share their 256 colours: one palette, colours in frame 1 only.
    const ToolRun info = run("info " + path("c.flc"));
    // The search text ends in DELTA_ so that it accepts either kind of delta chunk, but no colour
    // chunk ahead of it.
    EXPECT_NE(info.out.find("frame 1: COLOR_256 BYTE_RUN\nframe 2: DELTA_"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("frame 4: DELTA_"), std::string::npos) << info.out;
    // The grey picture needs 256 other colours, so the palette has to be sent anew.
    EXPECT_NE(info.out.find("frame 5: COLOR_256 "), std::string::npos) << info.out;
}

// Pictures with transparent pixels, RGBA or indexed with a tRNS entry, are refused alike with
// what to do.
TEST_F(ToolTest, MakeRefusesWhatAFrameCannotHold) {
    // The fill of 200 covers the alpha bytes as well, so every pixel is partly transparent; byte
    // 4003, the alpha of pixel 1000, is then set to 0.
    Bytes clear(64000 * 4, 200);
    clear[4 * 1000 + 3] = 0;
    writeColourPng("clear.png", clear, 4);
    {
        // Two entries, the second half transparent, used by one pixel.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 320;
        image.height = 200;
        image.format = PNG_FORMAT_RGBA_COLORMAP;
        image.colormap_entries = 2;
        // Four bytes per entry, red, green, blue and alpha. The 128 in the second entry is what
        // makes libpng write a tRNS chunk.
        const std::uint8_t colormap[8] = {10, 20, 30, 255, 40, 50, 60, 128};
        Bytes indices(64000, 0);
        indices[777] = 1;
        ASSERT_TRUE(png_image_write_to_file(&image, path("trns.png").c_str(), 0, indices.data(), 0,
                                            colormap))
            << image.message;
    }
    struct Case {
        std::string png, message;
    };
    const Case cases[] = {
        {"clear.png", path("clear.png") + " has transparent pixels; an FLI/FLC frame has none"},
        {"trns.png", path("trns.png") + " has transparent pixels; an FLI/FLC frame has none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        const ToolRun made = run("make " + path("x.flc") + " " + path(c.png));
        EXPECT_EQ(made.status, 1);
        // rfind with position 0 can match only at the start, so this tests for a prefix without
        // searching the rest of the text.
        EXPECT_EQ(made.err.rfind("flic: " + c.message, 0), 0u) << made.err;
        // Both cases name the same output, so the check also shows the second case that the first
        // left nothing behind.
        EXPECT_FALSE(std::filesystem::exists(path("x.flc")));
    }
}

// 16 bits per channel are taken when every level is an 8-bit one written wide, and refused
// otherwise: rounding them would change the colours.
TEST_F(ToolTest, MakeTakesSixteenBitPicturesOfEightBitLevels) {
    const Bytes rgb = colourFrames(1, 200)[0];
    std::vector<std::uint16_t> wide(rgb.begin(), rgb.end());
    // Multiplying by 257 puts the byte in both halves: 200 becomes 51400, which is 0xC8C8, and 255
    // becomes 65535, so nothing overflows.
    for (auto& v : wide) v = static_cast<std::uint16_t>(v * 257);
    writeWidePng("wide.png", wide);
    // Index 3000 is the red of pixel 1000, which is 0 in this picture. It becomes 1, no multiple
    // of 257, so a single level among 192000 is enough for a refusal.
    wide[3000] += 1;
    writeWidePng("finer.png", wide);
    ASSERT_EQ(run("make " + path("w.flc") + " " + path("wide.png")).status, 0);
    ASSERT_EQ(run("frames " + path("w.flc") + " " + path("w")).status, 0);
    EXPECT_TRUE(framePixels("w", 1) == rgb);
    const ToolRun refused = run("make " + path("f.flc") + " " + path("finer.png"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("finer.png: 16 bits per channel, levels that 8 bits cannot hold: "
                               "save it with 8 bits per channel, e.g. with ImageMagick: convert "),
              std::string::npos)
        << refused.err;
}

// `frames` into a folder that holds an earlier run's frames removes those, and nothing else:
// not other files, and not numbered pictures it did not write.
TEST_F(ToolTest, FramesReplaceTheFramesOfAnEarlierRun) {
    std::string five;
    for (int i = 1; i <= 5; ++i) {
        writePng("p" + std::to_string(i) + ".png", solidFrame(static_cast<std::uint8_t>(i)));
        five += " " + path("p" + std::to_string(i) + ".png");
    }
    ASSERT_EQ(run("make " + path("five.fli") + five).status, 0);
    ASSERT_EQ(run("make " + path("two.fli") + " " + path("p1.png") + " " + path("p2.png")).status,
              0);
    ASSERT_EQ(run("frames " + path("five.fli") + " " + path("out")).status, 0);  // 0001..0006
    // A picture that `frames` wrote, under a number of five digits. It is missing from the
    // expected names below: such a name counts as a frame's too, since numbers above 9999 outgrow
    // four digits.
    std::filesystem::copy_file(path("out/0006.png"), path("out/12345.png"));
    // Its name has the form of a frame's, yet it must survive, so the name alone cannot decide
    // what is removed.
    writePng("out/0008.png", solidFrame(9));                    // a picture of someone else's
    std::filesystem::create_directories(path("out/0007.png"));  // a folder, not a picture
    // Each name misses the pattern of digits and .png in one way: another extension, too few
    // digits, capitals, letters, or something after the extension.
    const std::vector<std::string> kept = {"notes.txt", "12.png",   "0003.PNG",
                                           "0001.txt",  "abcd.png", "0009.png.bak"};
    for (const std::string& name : kept) folder.write("out/" + name, std::string("keep"));
    const ToolRun shown = run("frames " + path("two.fli") + " " + path("out"));
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Directory order is unspecified; a set makes the comparison independent of it.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path("out")))
        names.insert(entry.path().filename().string());
    std::set<std::string> expected(kept.begin(), kept.end());
    // 0001 to 0003 are the two frames and the ring frame of two.fli. 0004 to 0006 from the longer
    // run and 12345.png must be gone.
    expected.insert({"0001.png", "0002.png", "0003.png", "0007.png", "0008.png"});
    EXPECT_EQ(names, expected);
    EXPECT_EQ(folder.read("out/notes.txt"), "keep");
    EXPECT_EQ(framePixels("out", 3), framePixels("out", 1));  // the ring frame of two.fli
}

TEST_F(ToolTest, Failures) {
    image::Picture rgb;
    rgb.width = 320;
    rgb.height = 200;
    rgb.rgb.assign(320 * 200 * 3, 9);
    ASSERT_TRUE(platform::writePng(path("rgb.png"), rgb));
    image::IndexedPicture big;
    big.width = 640;
    big.height = 480;
    big.pixels.assign(640 * 480, 1);
    std::string error;
    ASSERT_TRUE(image::writeIndexedPng(path("big.png"), big, error));
    writePng("ok.png", solidFrame(1));
    // Serves twice: as a picture it is not a PNG, and as an animation it is not an FLI or FLC
    // file.
    folder.write("junk.fli", std::string(200, 'x'));
    // Opened for reading, a FIFO with no writer would block for ever.
    ASSERT_EQ(std::system(("mkfifo '" + path("fifo.fli") + "'").c_str()), 0);
    std::filesystem::create_directories(path("empty"));
    // The expected status is 2 when the command line itself is wrong and 1 when it is well formed
    // but a file cannot be used. `message` may stand anywhere in the error text.
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // The first two cases put a readable picture ahead of the bad one, so `make` has to fail after
    // it has already accepted input. /dev/zero has no end, so it must be turned away by its type
    // before its contents are read.
    const Case cases[] = {
        {"make " + path("a.fli") + " " + path("rgb.png") + " " + path("junk.fli"), 1,
         "junk.fli: not a PNG file"},
        {"make " + path("a.fli") + " " + path("ok.png") + " " + path("big.png"), 1,
         "big.png: 640x480, but " + path("ok.png") +
             " is 320x200; the pictures of an animation have one size"},
        {"make " + path("a.fli") + " --fps 0 " + path("ok.png"), 2, "--fps takes a number"},
        {"make " + path("a.fli") + " --fps 25 --speed 3 " + path("ok.png"), 2, "--speed and --fps"},
        {"make " + path("a.fli") + " --palette=some " + path("ok.png"), 2, "--palette is"},
        {"make " + path("a.fli") + " --loud " + path("ok.png"), 2, "unknown option --loud"},
        {"make " + path("a.fli") + " " + path("empty"), 1, "empty: no .png files in the folder"},
        {"make " + path("a.fli") + " " + path("none.png"), 1, "none.png: "},
        {"info " + path("none.fli"), 1, "none.fli: cannot open"},
        {"info " + path("junk.fli"), 1, "junk.fli: not an FLI or FLC file"},
        {"info " + folder.str(), 1, ": not a regular file"},
        {"info /dev/zero", 1, "/dev/zero: not a regular file"},
        {"info " + path("fifo.fli"), 1, "fifo.fli: not a regular file"},
        {"frames " + path("fifo.fli") + " " + path("out"), 1, "fifo.fli: not a regular file"},
        {"make " + path("a.fli") + " " + path("ok.png") + " " + path("fifo.fli"), 1,
         "fifo.fli: not a regular file"},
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
        // The one case exempt from the "flic: " prefix is the run without arguments, whose message
        // is exactly "usage:". The usage text for a bare `info` still needs it.
        EXPECT_EQ(result.err.rfind("flic: ", 0) == 0 || c.message == "usage:", true) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // Checked once after the loop, as the failing `make` cases with an .fli output share this
    // name: none may leave a file, even a partial one.
    EXPECT_FALSE(std::filesystem::exists(path("a.fli")));
}

}  // namespace

namespace {

// A smooth RGB picture of thousands of colours (a video still): gradients moved by `n`.
Bytes gradient(int n) {
    Bytes rgb;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // Moves two columns for each n and stays within a byte up to n = 10: x = 319 gives 239
            // for n = 0 and 243 for n = 3.
            rgb.push_back(static_cast<std::uint8_t>((x + 2 * n) * 255 / 340));
            rgb.push_back(static_cast<std::uint8_t>(y * 255 / 199));
            // A sawtooth along the diagonals, kept between 32 and 224. A sum x + y + n of 31 gives
            // 128 + 96 = 224, 32 drops back to 128 and 63 gives 128 - 96 = 32, so the picture has
            // hard edges besides its gradients.
            rgb.push_back(static_cast<std::uint8_t>(128 + 100 * ((x + y + n) % 64 < 32 ? 1 : -1) *
                                                              ((x + y + n) % 32) / 32));
        }
    return rgb;
}

// Averages over channels, not pixels: {10, 20} against {13, 19} gives (3 + 1) / 2 = 2. `b` must be
// at least as long as `a`, and `a` must not be empty or the division is 0 by 0.
double meanError(const Bytes& a, const Bytes& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
    return sum / static_cast<double>(a.size());
}

}  // namespace

// A folder gives its *.png in name order; options stand anywhere, in both forms.
TEST_F(ToolTest, MakeTakesAFolderAndOptionsAnywhere) {
    std::filesystem::create_directories(path("in"));
    // Written in an order that is not the alphabetical one, so frames taken in order of creation
    // would show.
    const char* names[] = {"b.png", "a.png", "c.png"};
    for (int i = 0; i < 3; ++i)
        writePng(std::string("in/") + names[i], solidFrame(static_cast<std::uint8_t>(10 + i)));
    folder.write("in/notes.txt", std::string("not a picture"));
    const ToolRun made = run("make " + path("f.fli") + " " + path("in") + " --speed=9");
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(run("frames " + path("f.fli") + " " + path("f")).status, 0);
    // a.png (11), b.png (10), c.png (12).
    EXPECT_EQ(framePixels("f", 1), framePixels("f", 4));  // the ring frame: frame 1 again
    const Bytes a = framePixels("f", 1), b = framePixels("f", 2), c = framePixels("f", 3);
    EXPECT_TRUE(a != b && b != c && a != c);
    // Made from a.png alone, this gives a reference for the first frame that has gone through the
    // same FLI colour conversion, so the two can be compared exactly.
    ToolRun single = run("make " + path("a.fli") + " " + path("in/a.png"));
    ASSERT_EQ(single.status, 0) << single.err;
    ASSERT_EQ(run("frames " + path("a.fli") + " " + path("a")).status, 0);
    EXPECT_TRUE(framePixels("a", 1) == a);
    EXPECT_NE(run("info " + path("f.fli")).out.find("speed:           9 ticks"), std::string::npos);
}

// --fps becomes the nearest speed of the format, said once.
TEST_F(ToolTest, MakeTurnsFramesPerSecondIntoTheSpeed) {
    writePng("p.png", solidFrame(3));
    struct Case {
        std::string out, option, said, speed;
    };
    const Case cases[] = {
        {"a.fli", "--fps 25", "25 fps: speed 3 (ticks of 1/70 s), 23.3 frames per second\n",
         "speed:           3 ticks"},
        {"b.flc", "--fps=30", "30 fps: speed 33 (ms), 30.3 frames per second\n",
         "speed:           33 ms"},
        {"c.flc", "--fps 29.97", "29.97 fps: speed 33 (ms), 30.3 frames per second\n",
         "speed:           33 ms"},
        {"d.flc", "--fps 1000", "1000 fps: speed 1 (ms), 1000 frames per second\n",
         "speed:           1 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const ToolRun made = run("make " + path(c.out) + " " + path("p.png") + " " + c.option);
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.out.rfind(c.said, 0), 0u) << made.out;
        EXPECT_EQ(made.out.find(c.said, 1), std::string::npos) << "said once";
        EXPECT_NE(run("info " + path(c.out)).out.find(c.speed), std::string::npos);
    }
}

// RGB pictures of thousands of colours are quantised, each to its own palette or all to one,
// with or without dithering; the frames come back close to the pictures.
TEST_F(ToolTest, MakeQuantisesPicturesOfManyColours) {
    std::string names;
    std::vector<Bytes> sources;
    for (int n = 0; n < 4; ++n) {
        sources.push_back(gradient(n));
        const std::string name = "g" + std::to_string(n) + ".png";
        writeColourPng(name, sources.back(), 3);
        names += " " + path(name);
    }
    struct Case {
        std::string out, options;
        // Dithering gets a wider limit because it trades exact pixels for a better average over an
        // area, and FLI a slightly wider one for the bits it drops.
        double bound;  // mean error per channel, of 255
    };
    const Case cases[] = {
        {"frame.flc", "", 8.0},
        {"global.flc", "--palette=global", 8.0},
        {"dither.flc", "--dither --palette=global", 11.0},
        {"frame.fli", "", 8.5},  // 6-bit levels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const ToolRun made = run("make " + path(c.out) + " " + c.options + names);
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_NE(made.out.find("4 of 4 pictures quantised to 256 colours"), std::string::npos)
            << made.out;
        ASSERT_EQ(run("frames " + path(c.out) + " " + path(c.out + ".d")).status, 0);
        double worst = 0;
        // File numbers start at 1 and `sources` at 0. Keeping the largest of the four errors means
        // one bad frame cannot hide behind three good ones.
        for (int n = 0; n < 4; ++n)
            worst = std::max(worst, meanError(framePixels(c.out + ".d", n + 1), sources[n]));
        EXPECT_LT(worst, c.bound);
        // Printed on success too, so a slow drift towards the bound can be seen before the test
        // fails.
        std::printf("%s %s: mean error %.2f of 255 per channel\n", c.out.c_str(), c.options.c_str(),
                    worst);
    }
    // One palette for all: colour chunks in frame 1 only.
    const std::string info = run("info " + path("global.flc")).out;
    EXPECT_NE(info.find("frame 1: COLOR_256 BYTE_RUN\n"), std::string::npos) << info;
    EXPECT_EQ(info.find("frame 2: COLOR_256"), std::string::npos) << info;
}

namespace {

// A PNG file of this size that ends after its header: enough for what is refused by its size.
void writePngHeader(const std::string& path, std::uint32_t width, std::uint32_t height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Pictures of `rgb` colours, one a picture, all of the colour.
Bytes solidRgb(std::uint32_t rgb) {
    Bytes pixels;
    for (int i = 0; i < 64000; ++i)
        pixels.insert(pixels.end(),
                      {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                       static_cast<std::uint8_t>(rgb)});
    return pixels;
}

// Thousands of shades of one hue: red (0), green (1) or blue (2).
Bytes shades(int hue) {
    Bytes pixels;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c)
                pixels.push_back(static_cast<std::uint8_t>(c == hue             ? x * 255 / 319
                                                           : (c + 1) % 3 == hue ? y * 255 / 199
                                                                                : 0));
    return pixels;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

// Pictures up to the sizes flic(1) states are made; larger ones are refused, saying their size
// and the limit, before their pixels are read.
TEST_F(ToolTest, MakeTakesPicturesUpToTheStatedSize) {
    Bytes wide(std::size_t{65535} * 256, 7);  // 16776960 pixels, each side at its limit
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 65535;
    image.height = 256;
    image.format = PNG_FORMAT_GRAY;
    ASSERT_TRUE(
        png_image_write_to_file(&image, path("wide.png").c_str(), 0, wide.data(), 0, nullptr))
        << image.message;
    const ToolRun made = run("make " + path("wide.flc") + " " + path("wide.png"));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(
        run("info " + path("wide.flc")).out.find("width:           65535\nheight:          256\n"),
        std::string::npos);

    struct Case {
        std::uint32_t width, height;
        std::string message;
    };
    const Case cases[] = {
        {4097, 4096, "4097x4096 is 16781312 pixels; flic make takes at most 16777216 (4096x4096)"},
        {65536, 1, "65536x1, larger than an FLI/FLC frame (65535x65535)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        writePngHeader(path("large.png"), c.width, c.height);
        const ToolRun refused = run("make " + path("large.flc") + " " + path("large.png"));
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "flic: " + path("large.png") + ": " + c.message + "\n");
    }
}

// With one palette for all there is one colour chunk, frame 1's, whether the pictures share
// their colours exactly or are quantised together.
TEST_F(ToolTest, OnePaletteForAllIsOneColourChunk) {
    const Bytes reds = shades(0), blues = shades(2);
    writeColourPng("red.png", solidRgb(0xC01020), 3);
    writeColourPng("green.png", solidRgb(0x10C020), 3);
    writeColourPng("blue.png", solidRgb(0x1020C0), 3);
    writeColourPng("reds.png", reds, 3);
    writeColourPng("blues.png", blues, 3);
    struct Case {
        std::string out, pictures;
    };
    const Case cases[] = {
        {"exact.flc", "red.png green.png blue.png red.png"},
        {"quantised.flc", "reds.png blues.png reds.png"},
        {"quantised.fli", "reds.png blues.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::string names;
        for (std::size_t at = 0, end; at < c.pictures.size(); at = end + 1) {
            end = std::min(c.pictures.find(' ', at), c.pictures.size());
            names += " " + path(c.pictures.substr(at, end - at));
        }
        const ToolRun made = run("make " + path(c.out) + " --palette=global" + names);
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string info = run("info " + path(c.out)).out;
        EXPECT_NE(info.find("frame 1: COLOR_"), std::string::npos) << info;
        EXPECT_EQ(count(info, "COLOR_"), 1u) << info;
    }
    ASSERT_EQ(run("frames " + path("exact.flc") + " " + path("exact")).status, 0);
    EXPECT_TRUE(framePixels("exact", 2) == solidRgb(0x10C020));
    ASSERT_EQ(run("frames " + path("quantised.flc") + " " + path("quantised")).status, 0);
    EXPECT_LT(meanError(framePixels("quantised", 2), blues), 8.0);
}

// A file that ends inside a record is cut wherever that is, the last frame and the ring frame
// too; one that ends between records is cut after a frame, or complete without a ring frame.
TEST_F(ToolTest, CutFilesAreReportedWhereTheyEnd) {
    const Bytes black = record(chunk(flic::black, {}), 1);  // 22 bytes
    const Bytes whole = file(2, join({black, black, black}));
    struct Case {
        std::size_t length;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {128 + 22 + 22 + 19, 1, "the file ends inside the ring frame"},
        {128 + 22 + 22 + 10, 0, ""},  // no ring frame: not even its header
        {128 + 22 + 19, 1, "the file ends inside frame 2 of 2"},
        {128 + 22 + 10, 1, "the file ends after frame 1 of 2"},
        {128 + 22 + 22 + 22, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        folder.write("cut.fli", Bytes(whole.begin(), whole.begin() + c.length));
        for (const std::string command : {"info", "frames"}) {
            SCOPED_TRACE(command);
            const ToolRun result =
                run(command + " " + path("cut.fli") + (command == "frames" ? " " + path("f") : ""));
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.err, c.message.empty()
                                      ? ""
                                      : "flic: " + path("cut.fli") + ": " + c.message + "\n");
        }
    }
}

// A write that fails (here at a file size limit) leaves the earlier file whole and no part of
// the new one, and says which file and why.
TEST_F(ToolTest, MakeThatCannotWriteKeepsTheEarlierFile) {
    const std::string names = writeBusyPngs();
    ASSERT_EQ(run("make " + path("anim.flc") + " " + path("b0.png")).status, 0);
    const std::string earlier = folder.read("anim.flc");
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        entries.insert(entry.path().filename().string());
    // Blocks of 512 or 1024 bytes, by the shell: the new file is far larger either way.
    const ToolRun full = run("make " + path("anim.flc") + names, "ulimit -f 16; trap '' XFSZ; ");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "flic: " + path("anim.flc") + ": cannot write: File too large\n");
    EXPECT_TRUE(folder.read("anim.flc") == earlier) << "the earlier file changed";
    std::set<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        after.insert(entry.path().filename().string());
    EXPECT_EQ(after, entries);
}

// A frame that cannot be written leaves no part of itself behind, and the message names it.
TEST_F(ToolTest, FramesThatCannotBeWrittenLeaveNoPartOfOne) {
    const std::string names = writeBusyPngs();
    ASSERT_EQ(run("make " + path("anim.flc") + names).status, 0);
    const std::string out = path("out");
    std::filesystem::create_directory(out);
    const ToolRun full =
        run("frames " + path("anim.flc") + " " + out, "ulimit -f 1; trap '' XFSZ; ");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "flic: " + out + "/0001.png: cannot write: File too large\n");
    EXPECT_TRUE(std::filesystem::is_empty(out)) << "a part of a frame was left";
}

// Quantising stays in one thread unless OMP_NUM_THREADS asks for more: libimagequant's OpenMP
// threads cost many times the processor time for the same file. libgomp names every thread
// of a team it starts when asked to.
TEST_F(ToolTest, MakeQuantisesInOneThread) {
    writeColourPng("reds.png", shades(0), 3);
    const std::string omp =
        "env -u OMP_NUM_THREADS OMP_DISPLAY_AFFINITY=true OMP_AFFINITY_FORMAT='omp thread %n' ";
    const ToolRun made = run("make " + path("r.flc") + " " + path("reds.png"), omp);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find(": 1 frame of "), std::string::npos) << made.out;
    EXPECT_EQ(made.err.find("omp thread"), std::string::npos) << made.err;
    EXPECT_EQ(made.out.find("omp thread"), std::string::npos) << made.out;
    const ToolRun two =
        run("make " + path("r2.flc") + " " + path("reds.png"), omp + "OMP_NUM_THREADS=2 ");
    EXPECT_NE(two.err.find("omp thread 1"), std::string::npos) << two.err;
    EXPECT_TRUE(folder.read("r.flc") == folder.read("r2.flc")) << "another file in two threads";
}
