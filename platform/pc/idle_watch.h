// A headless program on the virtual clock that polls the keyboard when no key can come any
// more (no input script, or a used-up one) is waiting for one with nothing else to do once its
// screen stops showing anything new: a still picture, or the same few pictures over and over
// (a blinking pair, a colour cycle, a looping animation). This watch says when the machine time
// it has spent in such polls reaches the grace time, so the run ends as a blocking wait does. A
// program still drawing new pictures (an animation playing through) is working, and so is one
// whose time goes mostly into other work (walking a map off the screen) with a poll now and then.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/machine/scan_out.h"

namespace platform {

class IdleWatch {
public:
    explicit IdleWatch(const ScanOut& screen) : screen_(screen) {}
    // A key was read, or one can still come: the program is not idle.
    void reset() { active_ = false; }
    // A poll at machine time `nowNs` that found nothing while no key can come, and what it
    // cost; true once such polls have taken the grace time without a new screen.
    bool pollFoundNothing(std::int64_t nowNs, std::int64_t pollNs);

private:
    // A hash of what the screen shows (the cursor's blink left out).
    std::uint64_t screenFingerprint(std::int64_t nowNs);

    const ScanOut& screen_;
    bool active_ = false;
    // The time spent polling since the screen last showed something new, and the screens seen.
    std::int64_t pollingNs_ = 0;
    std::int64_t sampledNs_ = 0;
    std::unordered_set<std::uint64_t> seen_;
    std::vector<std::uint8_t> fingerprintBytes_;
};

}  // namespace platform
