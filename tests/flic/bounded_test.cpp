// Records bounded in size: a change too large for one record is spread over the following ones,
// every record fits the player's frame buffer, and a decoder shows each target once its records
// are through.
#include <functional>
#include <string>
#include <utility>

#include "flic_test_support.h"

namespace {

using namespace flictest;
using flic::Format;

constexpr flic::Size screen{640, 400};
constexpr std::size_t bound = flic::frameBufferSize;

flic::Frame sceneFrame() {
    flic::Frame frame{Bytes(screen.pixels()), {}, false};
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            frame.pixels[std::size_t{screen.width} * y + x] =
                static_cast<std::uint8_t>((x / 16 + y / 10) % 24 + 1);
    for (int i = 0; i < 768; ++i) frame.palette[i] = static_cast<std::uint8_t>(i % 64);
    return frame;
}

void noise(flic::Frame& frame, int lines, unsigned seed) {
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < std::size_t{screen.width} * lines; ++i)
        frame.pixels[i] = static_cast<std::uint8_t>(random());
}

struct Case {
    const char* name;
    Format format;
    bool fromScene;  // else the target is frame 1
    std::function<void(flic::Frame&)> change;
    std::size_t mostRecords;  // the fewest records the change can take under the bound
};

std::vector<Case> cases() {
    // A line of noise takes about 650 bytes in a delta: 100 lines fit one record, 101 do not.
    const auto overTheBound = [](flic::Frame& f) { noise(f, 101, 5); };
    const auto allNoise = [](flic::Frame& f) { noise(f, screen.height, 6); };
    const auto coloursAndNoise = [](flic::Frame& f) {
        for (auto& level : f.palette) level = static_cast<std::uint8_t>(63 - level);
        noise(f, screen.height, 7);
    };
    return {
        {"noise_over_a_scene_fli", Format::Fli, true, allNoise, 4},
        {"noise_over_a_scene_flc", Format::Flc, true, allNoise, 4},
        {"just_over_the_bound", Format::Fli, true, overTheBound, 2},
        {"colours_and_noise", Format::Flc, true, coloursAndNoise, 4},
        {"noise_as_frame_1", Format::Fli, false, allNoise, 5},  // with every colour
    };
}

class BoundedRecords : public ::testing::TestWithParam<Case> {};

// Each refresh after the change writes a record toward the same target; a decoder of the
// records (its picture filled with other bytes, so that frame 1 must paint every pixel) shows the
// target exactly once the encoder says it is complete, and the player's walk reads every record.
TEST_P(BoundedRecords, SpreadAChangeAndEndExact) {
    const Case& c = GetParam();
    const flic::Frame scene = sceneFrame();
    flic::Frame target = scene;
    c.change(target);

    flic::Frame shown;
    Bytes records;
    std::size_t frames = 0;
    if (c.fromScene) {
        records = flic::encodeRecordBounded(shown, scene, c.format, screen, bound).bytes;
        ++frames;
    }
    std::size_t spread = 0;
    for (bool complete = false; !complete && spread < 16; ++spread) {
        const flic::BoundedRecord record =
            flic::encodeRecordBounded(shown, target, c.format, screen, bound);
        EXPECT_LE(record.bytes.size(), bound);
        records.insert(records.end(), record.bytes.begin(), record.bytes.end());
        complete = record.complete;
    }
    frames += spread;
    EXPECT_GE(spread, 2u) << "the change fits one record: the case tests nothing";
    EXPECT_LE(spread, c.mostRecords);
    EXPECT_EQ(shown.pixels, target.pixels);

    const auto header = flic::encodeHeader(c.format, 1, screen, static_cast<std::uint16_t>(frames),
                                           static_cast<std::uint32_t>(128 + records.size()), 0);
    Bytes file = records;
    file.insert(file.begin(), header.begin(), header.end());
    flic::MemorySource source(file);
    Bytes buffer(flic::frameBufferSize + 1);
    Bytes picture(screen.pixels(), 0xEE);
    flic::PaletteSink colours;
    std::size_t walked = 0;
    const flic::PassEnd end = flic::walkPass(source, *flic::readHeader(source), buffer, picture,
                                             screen, &colours, [&](const flic::PassFrame& frame) {
                                                 EXPECT_EQ(frame.result, flic::DecodeResult::Ok);
                                                 ++walked;
                                             });
    EXPECT_EQ(end, flic::PassEnd::NoRingFrame);
    EXPECT_EQ(walked, frames);
    EXPECT_EQ(picture, target.pixels);
    EXPECT_EQ(colours.levels, target.palette);
}

INSTANTIATE_TEST_SUITE_P(Table, BoundedRecords, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A change that fits is encodeRecord's record, colours alone and a small move included.
TEST(BoundedRecord, AChangeThatFitsIsTheUnboundedRecord) {
    const flic::Frame scene = sceneFrame();
    flic::Frame moved = scene, recoloured = scene;
    for (int y = 100; y < 140; ++y)
        for (int x = 300; x < 340; ++x) moved.pixels[std::size_t{screen.width} * y + x] = 200;
    recoloured.palette[30] ^= 1;
    for (Format format : {Format::Fli, Format::Flc}) {
        for (const flic::Frame* target :
             {&std::as_const(moved), &std::as_const(recoloured), &scene}) {
            flic::Frame shown = scene;
            const flic::BoundedRecord record =
                flic::encodeRecordBounded(shown, *target, format, screen, bound);
            EXPECT_TRUE(record.complete);
            EXPECT_EQ(record.bytes, flic::encodeRecord(&scene, *target, format, screen));
            EXPECT_EQ(shown.pixels, target->pixels);
            EXPECT_EQ(shown.palette, target->palette);
        }
    }
}

TEST(BoundedRecord, RefusesABoundThatHoldsNoLine) {
    flic::Frame shown;
    EXPECT_THROW(flic::encodeRecordBounded(shown, sceneFrame(), Format::Fli, screen,
                                           flic::smallestRecordBound(screen) - 1),
                 std::invalid_argument);
    EXPECT_NO_THROW(flic::encodeRecordBounded(shown, sceneFrame(), Format::Fli, screen,
                                              flic::smallestRecordBound(screen)));
}

}  // namespace
