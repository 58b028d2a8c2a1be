// Keys from the host's keyboard (a window or a terminal) on their way to the BIOS buffer, and
// what a headless run does when it waits for a key that can no longer come.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../support/test_pc.h"

using namespace platform;
using testing_pc::headlessOptions;
using testing_pc::ScratchFolder;
using testing_pc::scriptedOptions;

namespace {

// A backend standing for a window or a terminal: everything the user did since the last look
// arrives in one delivery, as a paste or fast typing does.
class FakeKeyboardBackend : public Backend {
public:
    struct Press {
        BiosKey key;
        bool repeat = false;
    };
    std::vector<Press> pending;
    int emptyPolls = 0;

    void present(const Picture&, const TextScreen&) override {}
    void pollEvents(EventSink& sink) override {
        // A program waiting for keys that were lost would wait for ever: give up after a while.
        if (pending.empty() && ++emptyPolls > 250)
            throw std::runtime_error("waiting for a key that never comes");
        std::vector<Press> presses;
        presses.swap(pending);
        for (const Press& p : presses) {
            if (p.repeat)
                sink.keyRepeated(p.key);
            else
                sink.keyPressed(p.key);
        }
    }
    void waitEvents(int, EventSink& sink) override { pollEvents(sink); }
    bool interactive() const override { return true; }
};

BiosKey letter(int i) {
    return {static_cast<std::uint8_t>('!' + i % 90), static_cast<std::uint8_t>(i % 128)};
}

// A headless PC whose keys come from a fake host keyboard.
struct HostKeyboard {
    Pc pc{headlessOptions()};
    FakeKeyboardBackend* backend = nullptr;
    HostKeyboard() {
        auto fake = std::make_unique<FakeKeyboardBackend>();
        backend = fake.get();
        pc.useBackend(std::move(fake));
    }
    void type(int count, int first = 0, bool repeat = false) {
        for (int i = first; i < first + count; ++i) backend->pending.push_back({letter(i), repeat});
    }
    // The PC looks at the host's events every few milliseconds of host time.
    void deliver() {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pc.service();
    }
    int buffered() {
        const Keyboard& k = pc.keyboard();
        return (k.tail() - k.head() + 32) % 32 / 2;
    }
    // Every key the program can read now, by INKEY$ (no waiting).
    std::vector<BiosKey> drain() {
        std::vector<BiosKey> keys;
        while (auto key = pc.keyboard().poll()) keys.push_back(*key);
        return keys;
    }
};

std::vector<BiosKey> letters(int count, int first = 0) {
    std::vector<BiosKey> keys;
    for (int i = first; i < first + count; ++i) keys.push_back(letter(i));
    return keys;
}

}  // namespace

TEST(HostKeys, ABurstOfSixtyReachesTheProgramWholeAndInOrder) {
    HostKeyboard host;
    host.type(60);
    host.deliver();
    EXPECT_EQ(host.buffered(), Keyboard::capacity);  // the BIOS buffer is as full as it gets
    std::vector<BiosKey> read;
    for (int i = 0; i < 30; ++i) read.push_back(host.pc.keyboard().waitKey());
    for (int i = 0; i < 30; ++i) {
        const std::string key = host.pc.keyboard().inkey();
        ASSERT_EQ(key.size(), 1u) << "key " << 30 + i;
        read.push_back({static_cast<std::uint8_t>(key[0]), letter(30 + i).scan});
    }
    EXPECT_EQ(read, letters(60));
    EXPECT_EQ(host.buffered(), 0);
}

TEST(HostKeys, RepeatsOfAHeldKeyAreDroppedWhileTheBufferIsFull) {
    HostKeyboard host;
    host.type(14);
    host.type(5, 100, true);  // the first repeat takes the last place, the others find none
    host.type(1, 200);        // a key typed after them is kept
    host.deliver();
    std::vector<BiosKey> expected = letters(14);
    expected.push_back(letter(100));
    expected.push_back(letter(200));
    EXPECT_EQ(host.drain(), expected);

    // With room in the buffer a repeat goes in, but never past keys still waiting for room.
    host.type(20);
    host.type(1, 100, true);
    host.deliver();
    EXPECT_EQ(host.drain(), letters(20));
    host.type(1, 100, true);
    host.deliver();
    EXPECT_EQ(host.drain(), letters(1, 100));
}

TEST(HostKeys, TheQueueIsBoundedAndOverflowIsNotedOnce) {
    HostKeyboard host;
    const int kept = Keyboard::capacity + static_cast<int>(Pc::hostKeyLimit);
    host.type(kept + 100);
    testing::internal::CaptureStderr();
    host.deliver();
    const std::string note = testing::internal::GetCapturedStderr();
    EXPECT_EQ(note, "tavro: too many keys typed ahead; dropping keys\n");
    EXPECT_EQ(host.drain(), letters(kept));

    // Once the queue has emptied, new keys are kept again.
    host.type(3, 1000);
    host.deliver();
    EXPECT_EQ(host.drain(), letters(3, 1000));
}

// ---------------------------------------------------------------------------------------------
// A headless run on the virtual clock, polling when no key can come.

namespace {

constexpr std::int64_t second = 1'000'000'000;

struct Outcome {
    int status = -1;  // -1: the loop ended by itself
    std::int64_t endNs = 0;
};

// Polls the keyboard while `step` draws, until `limitNs` of machine time.
template <class Step>
Outcome pollUntil(Pc& pc, std::int64_t limitNs, Step step) {
    Outcome outcome;
    testing::internal::CaptureStderr();
    try {
        for (long pass = 0; pc.clock().nowNs() < limitNs; ++pass) {
            step(pc, pass);
            pc.keyboard().keyWaiting();
        }
    } catch (const ProgramExit& exit) {
        outcome.status = exit.status;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (outcome.status == 3) {
        EXPECT_EQ(err, "input script exhausted\n");
    }
    outcome.endNs = pc.clock().nowNs();
    return outcome;
}

}  // namespace

TEST(HeadlessWaits, PollingWithNothingNewToShowEndsAfterTheGraceTime) {
    struct Case {
        const char* what;
        void (*step)(Pc&, long);
        bool ends;
    };
    const Case cases[] = {
        {"a still picture", [](Pc&, long) {}, true},
        {"two pictures in turn (a blink)",
         [](Pc& pc, long pass) {
             pc.video().vram()[0] = static_cast<std::uint8_t>(pass / 600 % 2);
         },
         true},
        {"a colour cycle",
         [](Pc& pc, long pass) {
             pc.dac().setWriteIndex(1);
             pc.dac().writeData(static_cast<std::uint8_t>(pass / 50 % 64));
         },
         true},
        {"a new picture every frame",
         [](Pc& pc, long pass) {
             pc.video().vram()[pass / 20 % 64000] =
                 static_cast<std::uint8_t>(1 + pass / 20 / 64000);
         },
         false},
        {"other work with a poll now and then", [](Pc& pc, long) { pc.clock().charge(40'000'000); },
         false},
    };
    for (const Case& c : cases) {
        Pc pc(headlessOptions());
        pc.video().setMode(0x13);
        const Outcome outcome = pollUntil(pc, 1500 * second, c.step);
        if (c.ends) {
            EXPECT_EQ(outcome.status, 3) << c.what;
            EXPECT_GE(outcome.endNs, 600 * second) << c.what;
            EXPECT_LT(outcome.endNs, 700 * second) << c.what;
        } else {
            EXPECT_EQ(outcome.status, -1) << c.what;
        }
    }
}

TEST(HeadlessWaits, TheGraceTimeStartsWhenTheScriptIsUsedUp) {
    ScratchFolder folder;
    // A key still to come keeps a still program going; after it, the grace time runs.
    Pc pc(scriptedOptions(folder, "900000 key a\n"));
    bool gotKey = false;
    const Outcome outcome = pollUntil(pc, 3000 * second, [&](Pc& p, long) {
        if (p.keyboard().head() != p.keyboard().tail()) gotKey = p.keyboard().poll().has_value();
    });
    EXPECT_TRUE(gotKey);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_GE(outcome.endNs, 1500 * second);
    EXPECT_LT(outcome.endNs, 1600 * second);
}

TEST(HeadlessWaits, ABlockingWaitWithNoScriptEndsAtOnce) {
    Pc pc(headlessOptions());
    testing::internal::CaptureStderr();
    try {
        pc.keyboard().waitKey();
        FAIL();
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 3);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "input script exhausted\n");
}
