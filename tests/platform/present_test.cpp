// How often the PC hands its picture to a backend that shows it: at most once per refresh of
// the display (its own rate when it says one, else the VGA's 70 Hz) and never when nothing
// changed since the last time.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "../support/test_pc.h"
#include "platform/cost.h"
#include "platform/pc.h"

namespace {

class CountingBackend : public platform::Backend {
public:
    CountingBackend(int& presents, std::int64_t refreshNs)
        : presents_(presents), refreshNs_(refreshNs) {}
    void present(const platform::Picture&, const platform::TextScreen&) override { ++presents_; }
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

}  // namespace
