// Each device made on its own, without a Pc: what it enters the PC through is a small hook
// interface, here a recording fake, so a device's own behaviour and its calls into the PC are
// seen directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <vector>

#include "../support/test_pc.h"
#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/program_starter.h"
#include "platform/machine/clock.h"
#include "platform/machine/cost.h"
#include "platform/machine/crtc.h"
#include "platform/machine/dac.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/scan_out.h"
#include "platform/machine/video.h"

using namespace platform;
using testing_pc::errorOf;
using testing_pc::ScratchFolder;

namespace {

// Counts the entries into the PC; something falls due at `dueNs`.
struct Entries final : ClockHooks {
    void service() override { ++services; }
    std::int64_t nextDueNs() const override { return dueNs; }
    void sleepHost(std::int64_t) override { ++sleeps; }
    int services = 0;
    int sleeps = 0;
    std::int64_t dueNs = std::numeric_limits<std::int64_t>::max();
};

// A keyboard's PC: `typed` arrives when the program waits.
struct KeyHost final : KeyboardHooks {
    explicit KeyHost(Keyboard*& keyboard) : keyboard(keyboard) {}
    void keyTaken() override { ++taken; }
    void pollFoundNothing(std::int64_t pollNs) override { emptyPollNs += pollNs; }
    void waitForKey() override {
        ++waits;
        keyboard->push(typed);
    }
    Keyboard*& keyboard;
    BiosKey typed{'k', 0x25};
    int taken = 0, waits = 0;
    std::int64_t emptyPollNs = 0;
};

struct Devices {
    Entries entries;
    Clock clock{ClockKind::Virtual, &entries};
    Dac dac{clock};
    Crtc crtc{clock};
};

}  // namespace

TEST(ClockAlone, ChargesAndWaitsAdvanceTimeAndEnterThePc) {
    Devices d;
    d.clock.charge(cost::dacPortNs);
    d.clock.wait(1'000);
    d.clock.waitUntil(500'000);
    EXPECT_EQ(d.clock.nowNs(), 500'000);
    EXPECT_EQ(d.entries.services, 3);
    d.clock.startAt(7'000'000);
    EXPECT_EQ(d.clock.nowNs(), 7'000'000);
    EXPECT_EQ(d.entries.sleeps, 0);  // the virtual clock never sleeps on the host
}

TEST(ClockAlone, ARunOfChargesEntersThePcWhereSomethingFallsDue) {
    Devices d;
    d.entries.dueNs = 10 * 100 + 50;  // inside the eleventh of 20 charges of 100 ns
    EXPECT_EQ(d.clock.quietCharges(100, 20), 10);
    d.clock.chargeRepeated(20, 100);
    EXPECT_EQ(d.clock.nowNs(), 2'000);
    EXPECT_EQ(d.entries.services, 11);  // ten in one step, then one at a time
}

TEST(KeyboardAlone, PollsChargeTheClockAndTellThePcWhatTheyFound) {
    Devices d;
    Keyboard* self = nullptr;
    KeyHost host(self);
    Keyboard keyboard(d.clock, &host);
    self = &keyboard;
    EXPECT_FALSE(keyboard.poll().has_value());
    EXPECT_EQ(host.emptyPollNs, cost::keyPollNs);
    keyboard.push({'a', 0x1E});
    EXPECT_TRUE(keyboard.keyWaiting());
    EXPECT_EQ(keyboard.poll()->ascii, 'a');
    EXPECT_EQ(d.clock.nowNs(), 3 * cost::keyPollNs);
    EXPECT_EQ(host.taken, 1);
    EXPECT_EQ(keyboard.waitKey().ascii, 'k');  // typed while it waited
    EXPECT_EQ(host.waits, 1);
}

TEST(KeyboardAlone, WithoutAPcNoKeyCanCome) {
    Clock clock(ClockKind::Virtual);
    Keyboard keyboard(clock);
    EXPECT_THROW(keyboard.waitKey(), std::logic_error);
    Keyboard::Slots slots{};
    slots[0] = {'x', 0x2D};
    keyboard.restore(Keyboard::bufferStart, Keyboard::bufferStart + 2, slots);
    EXPECT_EQ(keyboard.waitKey().ascii, 'x');
}

TEST(DacAlone, ARunOfLevelsCostsItsPortAccessesAndWrapsTheTable) {
    Devices d;
    d.dac.setWriteIndex(255);
    const std::vector<std::uint8_t> levels{1, 2, 3, 64 + 4, 5, 6};
    d.dac.writeLevels(levels);
    EXPECT_EQ(d.clock.nowNs(), 7 * cost::dacPortNs);
    EXPECT_EQ(d.dac.levels()[765], 1);
    EXPECT_EQ(d.dac.levels()[0], 4);  // past entry 255 to entry 0, six bits kept
    const DacState state = d.dac.state();
    EXPECT_EQ(state.writeIndex, 1);
    Dac other(d.clock);
    other.restore(state);
    EXPECT_EQ(other.levels(), d.dac.levels());
    EXPECT_EQ(other.state().writeIndex, 1);
}

TEST(CrtcAlone, PortAccessesChargeTheClockAndTheRegistersGoAcross) {
    Devices d;
    d.crtc.select(8);
    d.crtc.write(0x23);
    EXPECT_EQ(d.crtc.read(), 0x23);
    EXPECT_EQ(d.clock.nowNs(), 3 * cost::crtcPortNs);
    Crtc other(d.clock);
    other.restore(d.crtc.index(), d.crtc.registers());
    EXPECT_EQ(other.reg(8), 0x23);
    EXPECT_EQ(other.read(), 0x23);
}

TEST(VideoAlone, AModeSwitchResetsTheColourTableAndCrtcAndTellsThePc) {
    struct ModeHost final : VideoHooks {
        void modeChanged() override { ++changes; }
        int changes = 0;
    } host;
    Devices d;
    Video video(d.dac, d.crtc, &host);
    d.crtc.select(8);
    d.crtc.write(5);
    video.setMode(0x13);
    EXPECT_EQ(host.changes, 1);
    EXPECT_EQ(d.crtc.reg(8), 0);
    EXPECT_EQ(d.crtc.reg(9), 0x41);
    EXPECT_EQ(d.dac.levels()[15 * 3], 63);  // the BIOS palette: entry 15 is white
    // Another program's screen comes back as it was, with no mode switch.
    const std::vector<std::uint8_t> vram(Video::vramBytes, 9);
    const std::vector<std::uint16_t> cells(Video::textColumns * Video::textRows, 0x1741);
    video.restore(0x03, vram, cells);
    EXPECT_EQ(video.mode(), 0x03);
    EXPECT_EQ(video.vram()[63999], 9);
    EXPECT_EQ(video.cell(24, 79), 0x1741);
    EXPECT_EQ(host.changes, 1);
}

TEST(ScanOutAlone, ShowsVideoMemoryThroughTheColourTableAndTheCursorsBlink) {
    Devices d;
    Video video(d.dac, d.crtc);
    const ScanOut screen(video, d.dac, d.crtc);
    video.setMode(0x13);
    video.vram()[0] = 15;
    const Picture picture = screen.render(false, 0);
    ASSERT_EQ(picture.width, 320);
    EXPECT_EQ(picture.pixel(0, 0)[0], 255);
    std::vector<std::uint8_t> indexed;
    screen.renderIndexed(indexed, false, 0);
    ASSERT_EQ(indexed.size(), std::size_t{ScanOut::indexedWidth} * ScanOut::indexedHeight);
    EXPECT_EQ(indexed[1], 15);  // each pixel doubled
    video.setMode(0x03);
    std::vector<std::uint8_t> lit, dark, still;
    screen.captureState(lit, true, 0);
    screen.captureState(dark, true, cursorBlinkNs);
    screen.captureState(still, false, cursorBlinkNs);
    EXPECT_NE(lit, dark);
    EXPECT_EQ(lit.size(), still.size());
    EXPECT_EQ(screen.textScreen().cells, video.cells());
}

TEST(DosAlone, TheCommandInterpreterHandsOurProgramToItsStarter) {
    struct Starter final : ProgramStarter {
        int run(const ProgramStart& start) override {
            started.push_back(start);
            return 4;
        }
        std::vector<ProgramStart> started;
    } starter;
    Devices d;
    Video video(d.dac, d.crtc);
    Keyboard keyboard(d.clock);
    Console console(video, keyboard, d.clock);
    ScratchFolder root;
    root.write("play", "");
    std::filesystem::permissions(root.file("play"), std::filesystem::perms::owner_all);
    const std::string programs = root.str();
    Dos dos(d.clock, console, programs);
    EXPECT_EQ(errorOf([&] { dos.shell("play intro.fli"); }), err::IllegalFunctionCall);
    dos.setProgramStarter(&starter);
    dos.setEnviron("BLASTER", "A220");
    EXPECT_EQ(dos.shell("PLAY \"an intro.fli\""), 4);
    ASSERT_EQ(starter.started.size(), 1u);
    const ProgramStart& start = starter.started.front();
    EXPECT_EQ(start.path, programs + "/play");
    EXPECT_EQ(start.arguments, (std::vector<std::string>{programs + "/play", "an intro.fli"}));
    EXPECT_EQ(start.folder, dos.currentFolder());
    EXPECT_EQ(start.environ.at("BLASTER"), "A220");
    // A name that finds no program is DOS's message on the console, and the starter is idle.
    const int services = d.entries.services;
    EXPECT_EQ(dos.shell("nosuchprogram"), 127);
    EXPECT_EQ(video.cell(0, 0) & 0xFF, 'B');
    EXPECT_GT(d.entries.services, services);  // printing enters the PC, so it is shown
    EXPECT_EQ(starter.started.size(), 1u);
}
