// The record a program hands its child (and the child hands back): what goes in comes out, and
// a record that is damaged, going the other way or holding a state no device can hold is
// refused as a whole, leaving the PC as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "platform/pc/handover.h"

using namespace platform;

namespace {

PcHandOver sample() {
    PcHandOver s;
    s.mode = 0x13;
    s.vram.assign(64000, 0);
    for (int i = 0; i < 64000; ++i) s.vram[i] = static_cast<std::uint8_t>(i * 7);
    s.cells.assign(2000, 0x0720);
    s.cells[81] = 0x1F41;
    s.cursorRow = 24;
    s.cursorColumn = 79;
    s.cursorVisible = false;
    for (int i = 0; i < 768; ++i) s.dac[i] = static_cast<std::uint8_t>(i % 64);
    s.dacWriteIndex = 200;
    s.dacWriteComponent = 2;
    s.crtc[8] = 3;
    s.crtc[9] = 0x41;
    s.head = 0x20;
    s.tail = 0x24;
    s.slots[1] = {27, 1};
    s.slots[2] = {'a', 0x1E};
    s.scriptKeys = {{13, 0x1C}};
    s.typedKeys = {{'b', 0x30}, {0, 0x48}};
    s.scriptPath = "/a path/with: colon/script.txt";
    s.scriptLinesDone = 12;
    s.shotsDir = "/shots";
    s.hostStartNs = 123456789;
    s.parentWatches = true;
    s.closed = true;
    s.windowToken = "0123456789abcdef";
    s.windowFullscreen = true;
    return s;
}

}  // namespace

TEST(HandOver, ARecordComesBackAsItWentIn) {
    const PcHandOver in = sample();
    const auto out = decodeHandOver(encodeHandOver(in, HandOverWay::ToChild), HandOverWay::ToChild);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->mode, in.mode);
    EXPECT_EQ(out->vram, in.vram);
    EXPECT_EQ(out->cells, in.cells);
    EXPECT_EQ(out->cursorRow, in.cursorRow);
    EXPECT_EQ(out->cursorColumn, in.cursorColumn);
    EXPECT_EQ(out->cursorVisible, in.cursorVisible);
    EXPECT_EQ(out->dac, in.dac);
    EXPECT_EQ(out->dacWriteIndex, in.dacWriteIndex);
    EXPECT_EQ(out->dacWriteComponent, in.dacWriteComponent);
    EXPECT_EQ(out->crtc, in.crtc);
    EXPECT_EQ(out->head, in.head);
    EXPECT_EQ(out->tail, in.tail);
    EXPECT_EQ(out->slots, in.slots);
    EXPECT_EQ(out->scriptKeys, in.scriptKeys);
    EXPECT_EQ(out->typedKeys, in.typedKeys);
    EXPECT_EQ(out->scriptPath, in.scriptPath);
    EXPECT_EQ(out->scriptLinesDone, in.scriptLinesDone);
    EXPECT_EQ(out->shotsDir, in.shotsDir);
    EXPECT_EQ(out->hostStartNs, in.hostStartNs);
    EXPECT_EQ(out->parentWatches, in.parentWatches);
    EXPECT_EQ(out->closed, in.closed);
    EXPECT_EQ(out->windowToken, in.windowToken);
    EXPECT_EQ(out->windowFullscreen, in.windowFullscreen);
    EXPECT_FALSE(out->recording);
}

// The recording going on: its file and counts, and its last frame when there is one.
TEST(HandOver, ARecordingComesBackAsItWentIn) {
    PcHandOver in = sample();
    RecordingState& r = in.recording.emplace();
    r.path = "/videos/tavro-0001.flc";
    r.flc = true;
    r.startNs = 5'000'000'000;
    r.frames = 70'000;
    r.fileBytes = 3'000'000'000;
    r.secondFrame = 1234;
    r.pixels.assign(recordSize.pixels(), 9);
    r.palette[767] = 63;
    r.ended = true;
    for (bool withFrame : {true, false}) {
        if (!withFrame) r.pixels.clear();
        const auto out = decodeHandOver(encodeHandOver(in, HandOverWay::BackToParent),
                                        HandOverWay::BackToParent);
        ASSERT_TRUE(out && out->recording) << withFrame;
        EXPECT_EQ(out->recording->path, r.path);
        EXPECT_EQ(out->recording->flc, r.flc);
        EXPECT_EQ(out->recording->startNs, r.startNs);
        EXPECT_EQ(out->recording->frames, r.frames);
        EXPECT_EQ(out->recording->fileBytes, r.fileBytes);
        EXPECT_EQ(out->recording->secondFrame, r.secondFrame);
        EXPECT_EQ(out->recording->pixels, r.pixels);
        EXPECT_EQ(out->recording->palette, r.palette);
        EXPECT_EQ(out->recording->ended, r.ended);
    }
    // A last frame of another size is no frame the recording has.
    r.pixels.assign(64000, 0);
    EXPECT_FALSE(
        decodeHandOver(encodeHandOver(in, HandOverWay::BackToParent), HandOverWay::BackToParent));
}

TEST(HandOver, DamagedOrImpossibleRecordsAreRefused) {
    const std::string good = encodeHandOver(sample(), HandOverWay::BackToParent);
    ASSERT_TRUE(decodeHandOver(good, HandOverWay::BackToParent));
    const auto changed = [](std::function<void(PcHandOver&)> change) {
        PcHandOver s = sample();
        change(s);
        return encodeHandOver(s, HandOverWay::BackToParent);
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 1)},
        {"cut in the picture", good.substr(0, 1000)},
        {"with more after it", good + "x"},
        {"another magic", "X" + good.substr(1)},
        {"a mode no BIOS sets", changed([](PcHandOver& s) { s.mode = 0x07; })},
        {"a buffer head off its slots", changed([](PcHandOver& s) { s.head = 0x3E; })},
        {"an odd buffer tail", changed([](PcHandOver& s) { s.tail = 0x21; })},
        {"a cursor below the screen", changed([](PcHandOver& s) { s.cursorRow = 25; })},
        {"a colour level of 7 bits", changed([](PcHandOver& s) { s.dac[5] = 64; })},
        {"a fourth colour component", changed([](PcHandOver& s) { s.dacReadComponent = 3; })},
        {"a flag that is neither yes nor no", good.substr(0, good.size() - 1) + "\x02"},
        {"a window neither fullscreen nor not",
         good.substr(0, good.size() - 2) + std::string("\x03\x00", 2)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decodeHandOver(c.bytes, HandOverWay::BackToParent)) << c.what;
    // A record still going to the child: the child did not answer (it was not one of ours).
    EXPECT_FALSE(
        decodeHandOver(encodeHandOver(sample(), HandOverWay::ToChild), HandOverWay::BackToParent));
    // A key count far beyond anything typed is refused before anything is reserved for it.
    std::string huge = good;
    // The script keys' count: before one key, the two typed ones, the script's path and line
    // count, the shots folder, the host time, the two flags, the window's token and state and
    // the recording's (none).
    const std::size_t keysAt =
        good.size() - (8 + 2 + (8 + 4) + (8 + 30) + 8 + (8 + 6) + 8 + 1 + 1 + (8 + 16) + 1 + 1);
    for (int i = 0; i < 8; ++i) huge[keysAt + i] = '\xFF';
    EXPECT_FALSE(decodeHandOver(huge, HandOverWay::BackToParent));
}

TEST(HandOver, TheFileKeepsTheLastRecordWhole) {
    const int fd = createHandOverFile();
    ASSERT_GE(fd, 0);
    const std::string first = encodeHandOver(sample(), HandOverWay::ToChild);
    PcHandOver shorter = sample();
    shorter.scriptPath.clear();
    const std::string second = encodeHandOver(shorter, HandOverWay::BackToParent);
    ASSERT_TRUE(writeHandOverFile(fd, first));
    ASSERT_TRUE(writeHandOverFile(fd, second));
    const auto read = readHandOverFile(fd);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, second);
    ::close(fd);
    EXPECT_FALSE(readHandOverFile(-1));
}
