#include "platform/pc/idle_watch.h"

#include <functional>
#include <string_view>

namespace platform {

namespace {
// How much machine time such a program may spend polling without showing anything new.
constexpr std::int64_t scriptGraceNs = 600LL * 1'000'000'000;
// How often its screen is looked at to see whether it still shows something new.
constexpr std::int64_t idleSampleNs = 250'000'000;
// Screens remembered while idle; a program that shows this many different ones is working.
constexpr std::size_t idleScreensKept = 1 << 16;
}  // namespace

bool IdleWatch::pollFoundNothing(std::int64_t nowNs, std::int64_t pollNs) {
    if (!active_) {
        active_ = true;
        pollingNs_ = 0;
        sampledNs_ = nowNs - idleSampleNs;
        seen_.clear();
    }
    if (nowNs - sampledNs_ >= idleSampleNs) {
        sampledNs_ = nowNs;
        if (seen_.size() >= idleScreensKept) seen_.clear();
        if (seen_.insert(screenFingerprint(nowNs)).second) pollingNs_ = 0;
    }
    pollingNs_ += pollNs;
    return pollingNs_ >= scriptGraceNs;
}

std::uint64_t IdleWatch::screenFingerprint(std::int64_t nowNs) {
    screen_.captureState(fingerprintBytes_, false, nowNs);
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char*>(fingerprintBytes_.data()), fingerprintBytes_.size()));
}

}  // namespace platform
