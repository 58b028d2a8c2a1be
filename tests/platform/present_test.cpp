// How often the PC hands its picture to a backend that shows it: at most once per refresh of
// the display (its own rate when it says one, else the VGA's 70 Hz) and never when nothing
// changed since the last time.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>

#include "../support/test_pc.h"
#include "platform/machine/cost.h"
#include "platform/pc/pc.h"

namespace {

class CountingBackend : public platform::Backend {
public:
    CountingBackend(int& presents, std::int64_t refreshNs)
        : presents_(presents), refreshNs_(refreshNs) {}
    void present(const image::Picture&, const platform::TextScreen&) override { ++presents_; }
    void pollEvents(platform::EventSink&) override {}
    void waitEvents(int, platform::EventSink&) override {}
    bool interactive() const override { return true; }
    std::int64_t refreshNs() const override { return refreshNs_; }

private:
    int& presents_;
    std::int64_t refreshNs_;
};

constexpr std::int64_t ms = 1'000'000;

enum class Change { None, Pixels, Colours };

struct Case {
    const char* name;
    Change change;
    std::int64_t displayRefreshNs;  // 0: the display does not say
    int mostPresents;               // over one second of machine time
};

// One second of machine time in steps of 1 ms, changing the screen at each step or not.
int presentsOverOneSecond(const Case& c) {
    platform::Pc pc(testing_pc::headlessOptions());
    pc.video().setMode(0x13);
    int presents = 0;
    pc.useBackend(std::make_unique<CountingBackend>(presents, c.displayRefreshNs));
    const int before = presents;
    for (int step = 0; step < 1000; ++step) {
        if (c.change == Change::Pixels) pc.video().vram()[step % 64000] ^= 0xFF;
        if (c.change == Change::Colours) {
            // A colour rotation's worth of port accesses, as the loading screen does.
            pc.dac().setWriteIndex(static_cast<std::uint8_t>(step));
            pc.dac().writeData(static_cast<std::uint8_t>(step));
            pc.dac().writeData(0);
            pc.dac().writeData(static_cast<std::uint8_t>(step >> 2));
        }
        pc.clock().wait(ms);
    }
    return presents - before;
}

TEST(Presents, AtMostOncePerRefreshAndNeverForAnUnchangedScreen) {
    const Case cases[] = {
        {"pixels changing, no rate given", Change::Pixels, 0, 71},
        {"colours changing, no rate given", Change::Colours, 0, 71},
        {"pixels changing, a 50 Hz display", Change::Pixels, 20 * ms, 51},
        {"nothing changing", Change::None, 0, 0},
    };
    for (const Case& c : cases) {
        const int presents = presentsOverOneSecond(c);
        EXPECT_LE(presents, c.mostPresents) << c.name;
        if (c.change != Change::None) {
            EXPECT_GE(presents, 1) << c.name;
        }
    }
}

TEST(Presents, TheFirstPictureAndEveryChangeAfterAPauseAreShown) {
    platform::Pc pc(testing_pc::headlessOptions());
    pc.video().setMode(0x13);
    int presents = 0;
    pc.useBackend(std::make_unique<CountingBackend>(presents, 0));
    EXPECT_EQ(presents, 1) << "a new backend is shown the screen at once";
    for (int change = 1; change <= 3; ++change) {
        pc.video().vram()[change] = 7;
        pc.clock().wait(100 * ms);  // a pause longer than any refresh
        pc.clock().wait(100 * ms);
        EXPECT_EQ(presents, 1 + change) << "change " << change << " is shown once";
    }
}

// On the real clock: a renderer whose present costs `presentCpuNs` of processor time.
class CostlyBackend : public CountingBackend {
public:
    CostlyBackend(int& presents, std::int64_t presentCpuNs)
        : CountingBackend(presents, 0), costNs_(presentCpuNs) {}
    void present(const image::Picture& picture, const platform::TextScreen& text) override {
        CountingBackend::present(picture, text);
        const std::clock_t until =
            std::clock() + static_cast<std::clock_t>(costNs_ * CLOCKS_PER_SEC / 1'000'000'000);
        while (std::clock() < until) {
        }
    }

private:
    std::int64_t costNs_;
};

struct Shown {
    int presents = 0;
    std::int64_t machineNs = 0;  // the machine time the run took, backend and all
};

// 600 ms of machine time on the real clock in 5 ms waits, the picture changing at each. On a
// busy host the run takes longer: a lag past the clock's slack is forgiven, not made up.
Shown animateOnTheRealClock(std::int64_t presentCpuNs) {
    platform::PcOptions options = testing_pc::headlessOptions();
    options.clock = platform::ClockKind::Real;
    platform::Pc pc(options);
    pc.video().setMode(0x13);
    Shown shown;
    const std::int64_t start = pc.clock().nowNs();
    pc.useBackend(std::make_unique<CostlyBackend>(shown.presents, presentCpuNs));
    for (int step = 0; step < 120; ++step) {
        pc.video().vram()[step * 97 % 64000] ^= 0xFF;
        pc.clock().wait(5 * ms);
    }
    shown.machineNs = pc.clock().nowNs() - start;
    return shown;
}

constexpr std::int64_t vgaRefreshNs = 1'000'000'000 / 70;

struct Renderer {
    const char* name;
    std::int64_t presentCpuNs;
    bool farTooSlow;  // more than 8 ms of processor a picture
};
constexpr Renderer renderers[] = {
    {"free", 0, false},
    {"3 ms a picture", 3 * ms, false},
    {"20 ms a picture", 20 * ms, true},
};

// However busy the host, the pictures shown keep to the refreshes of the machine time the run
// took: the first at once, then each at its refresh at the earliest; a renderer far too slow
// gets one part in eight of the time, its next picture waiting seven times its last's cost.
TEST(Presents, OnTheRealClockAtMostOneARefreshAndASlowRendererItsShare) {
    for (const Renderer& r : renderers) {
        const Shown shown = animateOnTheRealClock(r.presentCpuNs);
        EXPECT_GE(shown.presents, 2) << r.name << ": the changes are shown";
        EXPECT_LE(shown.presents, shown.machineNs / vgaRefreshNs + 2)
            << r.name << " in " << shown.machineNs << " ns";
        if (r.farTooSlow) {
            EXPECT_LE(shown.presents, 1 + shown.machineNs / (8 * r.presentCpuNs))
                << r.name << " in " << shown.machineNs << " ns";
        }
    }
}

// A renderer of a few milliseconds a picture shows each change at the next refresh, whatever
// the host's pace (the pace itself is bench/pace_bench's).
TEST(Presents, OnTheRealClockAChangeShowsAtTheNextRefresh) {
    for (const Renderer& r : renderers) {
        if (r.farTooSlow) continue;
        platform::PcOptions options = testing_pc::headlessOptions();
        options.clock = platform::ClockKind::Real;
        platform::Pc pc(options);
        pc.video().setMode(0x13);
        int presents = 0;
        pc.useBackend(std::make_unique<CostlyBackend>(presents, r.presentCpuNs));
        for (int change = 1; change <= 5; ++change) {
            const int before = presents;
            pc.video().vram()[change] = 7;
            // Two refreshes of machine time later (a wait would end sooner when the program is
            // running late, making up the lag), at the program's next entry into the PC: on a
            // busy host the wait may end a while after the PC last looked.
            pc.clock().waitUntil(pc.clock().nowNs() + 2 * vgaRefreshNs + ms);
            pc.service();
            EXPECT_EQ(presents, before + 1) << r.name << ", change " << change;
        }
    }
}

}  // namespace
