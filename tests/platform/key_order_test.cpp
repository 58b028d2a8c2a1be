// The order keys reach the program in when the BIOS buffer has room again while keys typed
// earlier still wait outside it: nothing typed or repeated later may pass them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/test_pc.h"
#include "tests/support/case_name.h"

namespace {

using platform::BiosKey;

BiosKey key(int i) {
    return {static_cast<std::uint8_t>('A' + i % 26), static_cast<std::uint8_t>(i)};
}

std::vector<BiosKey> keys(int first, int count) {
    std::vector<BiosKey> out;
    for (int i = first; i < first + count; ++i) out.push_back(key(i));
    return out;
}

// A window or terminal: what the user did since the last look arrives in one delivery.
class HostKeys : public platform::Backend {
public:
    std::vector<std::pair<BiosKey, bool>> pending;  // a key, and whether it is a repeat

    void present(const image::Picture&, const platform::TextScreen&) override {}
    void pollEvents(platform::EventSink& sink) override {
        std::vector<std::pair<BiosKey, bool>> now;
        now.swap(pending);
        for (const auto& [k, repeat] : now) {
            if (repeat) {
                sink.keyRepeated(k);
            } else {
                sink.keyPressed(k);
            }
        }
    }
    void waitEvents(int, platform::EventSink& sink) override { pollEvents(sink); }
    bool interactive() const override { return true; }
};

// The PC looks at the host's events every few milliseconds of host time.
void deliver(platform::Pc& pc) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pc.service();
}

struct OrderCase {
    const char* name;
    int typed;    // keys typed at once, from key 0 on
    int read;     // keys the program reads as the late key arrives (0: it arrives by itself)
    bool repeat;  // the late key is a held key's repeat rather than a press
    bool kept;    // whether the late key reaches the program (after all typed before it)
};

class KeyOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(KeyOrder, ALateKeyNeverPassesKeysWaitingForRoom) {
    const OrderCase& c = GetParam();
    platform::Pc pc(testing_pc::headlessOptions());
    auto owned = std::make_unique<HostKeys>();
    HostKeys& host = *owned;
    pc.useBackend(std::move(owned));
    for (const BiosKey& k : keys(0, c.typed)) host.pending.push_back({k, false});
    deliver(pc);
    // The program's next read makes room in the BIOS buffer, and the PC looks at the host's
    // events before it moves the keys waiting outside the buffer in.
    host.pending.push_back({key(99), c.repeat});
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<BiosKey> read;
    for (int i = 0; i < c.read; ++i) read.push_back(pc.keyboard().read().value());
    if (c.read == 0) pc.service();
    while (auto next = pc.keyboard().poll()) read.push_back(*next);

    std::vector<BiosKey> expected = keys(0, c.typed);
    if (c.kept) expected.push_back(key(99));
    EXPECT_EQ(read, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Buffer, KeyOrder,
    testing::Values(OrderCase{"press behind five waiting keys", 20, 1, false, true},
                    OrderCase{"press behind one waiting key", 16, 1, false, true},
                    OrderCase{"press into a part full buffer", 10, 1, false, true},
                    OrderCase{"press into a full buffer", 15, 0, false, true},
                    OrderCase{"repeat behind waiting keys", 20, 1, true, false},
                    OrderCase{"repeat into a part full buffer", 10, 1, true, true},
                    OrderCase{"repeat into a full buffer", 15, 0, true, false}),
    [](const auto& info) { return case_name::fromText(info.param.name); });

}  // namespace
