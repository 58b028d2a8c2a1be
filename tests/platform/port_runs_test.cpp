// Levels through the colour table's data port in runs: the same levels, the same machine time
// and the same screenshots as one port access at a time, also when an input-script line falls
// due in the middle of a run.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../support/test_pc.h"
#include "image/png.h"
#include "platform/machine/cost.h"

namespace {

using testing_pc::ScratchFolder;

// A screenshot 1 ms into a run of 768 levels (4.6 ms of port time), one at its last access,
// and one after it.
const char* const shotsInsideTheRun =
    "1 shot early\n"
    "+0 shot same\n"
    "+3 shot late\n"
    "+10 shot after\n";

struct Outcome {
    std::int64_t endNs = 0;
    std::array<std::uint8_t, 768> levels{};
    std::vector<std::vector<std::uint8_t>> shots;  // the rendered pictures, in script order
    std::vector<std::uint8_t> readBack;
};

template <class Write, class Read>
Outcome run(const std::string& script, Write write, Read read) {
    ScratchFolder folder;
    platform::PcOptions options = testing_pc::scriptedOptions(folder, script);
    options.shotsDir = folder.str();
    platform::Pc pc(options);
    pc.video().setMode(0x13);
    for (int i = 0; i < 64000; ++i) pc.video().vram()[i] = static_cast<std::uint8_t>(i % 256);
    std::vector<std::uint8_t> levels(768);
    for (int i = 0; i < 768; ++i) levels[i] = static_cast<std::uint8_t>((i * 7 + 3) % 64);
    pc.dac().setWriteIndex(5);  // a run that wraps from entry 255 to entry 0
    write(pc.dac(), levels);
    Outcome out;
    out.readBack.resize(600);
    pc.dac().setReadIndex(200);
    read(pc.dac(), out.readBack);
    pc.clock().wait(20'000'000);
    out.endNs = pc.clock().nowNs();
    out.levels = pc.dac().levels();
    for (const char* name : {"early", "same", "late", "after"}) {
        image::Picture picture;
        EXPECT_TRUE(image::readPng(folder.file(std::string(name) + ".png"), picture)) << name;
        out.shots.push_back(picture.rgb);
    }
    return out;
}

TEST(PortRuns, SameLevelsTimesAndScreenshotsAsOneAccessAtATime) {
    const Outcome single = run(
        shotsInsideTheRun,
        [](platform::Dac& dac, const std::vector<std::uint8_t>& levels) {
            for (std::uint8_t level : levels) dac.writeData(level);
        },
        [](platform::Dac& dac, std::vector<std::uint8_t>& levels) {
            for (std::uint8_t& level : levels) level = dac.readData();
        });
    const Outcome runs = run(
        shotsInsideTheRun,
        [](platform::Dac& dac, const std::vector<std::uint8_t>& levels) {
            dac.writeLevels(levels);
        },
        [](platform::Dac& dac, std::vector<std::uint8_t>& levels) { dac.readLevels(levels); });
    EXPECT_EQ(runs.endNs, single.endNs);
    EXPECT_EQ(single.endNs,
              2 * platform::cost::dacPortNs + 1368 * platform::cost::dacPortNs + 20'000'000);
    EXPECT_EQ(runs.levels, single.levels);
    EXPECT_EQ(runs.readBack, single.readBack);
    ASSERT_EQ(runs.shots.size(), single.shots.size());
    for (std::size_t i = 0; i < single.shots.size(); ++i)
        EXPECT_EQ(runs.shots[i], single.shots[i]) << "shot " << i;
    EXPECT_NE(single.shots[0], single.shots[3]) << "the early shot sees the run half done";
}

TEST(PortRuns, ChargedOperationsTakeTheirTimeWithScriptLinesOnTime) {
    ScratchFolder folder;
    platform::PcOptions options = testing_pc::scriptedOptions(folder, "1 key a\n");
    platform::Pc pc(options);
    // 1000 operations of 6 us: the key is in the buffer once 1 ms has passed, not only at the end.
    const std::int64_t start = pc.clock().nowNs();
    pc.clock().chargeRepeated(166, platform::cost::dacPortNs);
    EXPECT_EQ(pc.keyboard().head(), pc.keyboard().tail()) << "996 us: not yet";
    pc.clock().chargeRepeated(1, platform::cost::dacPortNs);
    EXPECT_NE(pc.keyboard().head(), pc.keyboard().tail()) << "1002 us: the key is there";
    pc.clock().chargeRepeated(833, platform::cost::dacPortNs);
    EXPECT_EQ(pc.clock().nowNs() - start, 1000 * platform::cost::dacPortNs);
}

}  // namespace
