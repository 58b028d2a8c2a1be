#include "platform/machine/clock.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace platform {

namespace {
// The 8253 timer runs at 1193182 Hz and the BIOS counts a tick every 65536 of its cycles.
constexpr std::int64_t pitHz = 1'193'182;
constexpr std::int64_t pitDivisor = 65'536;
constexpr std::int64_t nsPerSecond = 1'000'000'000;
// In real mode, how far the program may fall behind its pace before the lag is forgiven
// (so one slow stretch does not make every later cost free). Lags below it are made up: a
// window's presents and the display server's round trips, or a busy host's late wake-ups,
// stall the program a few milliseconds now and then, and an animation paced by its own
// costed loops would otherwise take that much longer than its machine time each time.
constexpr std::int64_t slackNs = 30'000'000;

// A clock on its own: nothing to serve, nothing ever due, and the host's time passed asleep.
class NoHooks final : public ClockHooks {
public:
    void service() override {}
    std::int64_t nextDueNs() const override { return std::numeric_limits<std::int64_t>::max(); }
    void sleepHost(std::int64_t ns) override {
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    }
};
NoHooks noHooks;
}  // namespace

Clock::Clock(ClockKind kind, ClockHooks* hooks) : hooks_(hooks ? hooks : &noHooks), kind_(kind) {
    startHostNs_ = hostNs();
    syncHostNs_ = 0;
}

void Clock::startAt(std::int64_t ns) {
    if (kind_ == ClockKind::Virtual) virtualNs_ = ns;
}

void Clock::followHostStart(std::int64_t hostStartNs) {
    if (kind_ != ClockKind::Real) return;
    startHostNs_ = hostStartNs;
    syncHostNs_ = nowNs();
}

std::int64_t Clock::hostNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t Clock::nowNs() const {
    return kind_ == ClockKind::Virtual ? virtualNs_ : hostNs() - startHostNs_;
}

std::uint32_t Clock::biosTicks() const {
    const auto t = static_cast<unsigned __int128>(nowNs());
    return static_cast<std::uint32_t>(t * pitHz / (pitDivisor * nsPerSecond));
}

std::int64_t Clock::tickStartNs(std::uint32_t tick) const {
    const auto scaled = static_cast<unsigned __int128>(tick) * pitDivisor * nsPerSecond;
    return static_cast<std::int64_t>((scaled + pitHz - 1) / pitHz);
}

std::uint64_t Clock::rtcTicks() const {
    const auto t = static_cast<unsigned __int128>(nowNs());
    return static_cast<std::uint64_t>(t * 1024 / nsPerSecond);
}

// Real mode keeps a pace: the machine time the program should have reached by the costs
// and waits it has spent. `syncHostNs_` holds it; sleeping brings the host up to it.
void Clock::charge(std::int64_t ns) {
    if (ns <= 0) return;
    if (kind_ == ClockKind::Virtual) {
        virtualNs_ += ns;
        hooks_->service();
        return;
    }
    const std::int64_t now = nowNs();
    syncHostNs_ = std::max(syncHostNs_, now - slackNs) + ns;
    // Small costs are paid in batches, so a polling loop sleeps a few hundred times a second
    // rather than at every poll.
    if (syncHostNs_ - now > 4'000'000)
        settle();
    else
        hooks_->service();
}

std::int64_t Clock::quietCharges(std::int64_t ns, std::int64_t most) const {
    if (ns <= 0) return most;
    // Operation i lands at now + i * ns; the PC has nothing due while that is before `due`.
    const std::int64_t due = hooks_->nextDueNs();
    const std::int64_t now = nowNs();
    if (due <= now) return 0;
    return std::min(most, (due - now - 1) / ns);
}

void Clock::chargeRepeated(std::int64_t count, std::int64_t ns) {
    while (count > 0) {
        const std::int64_t quiet = std::max<std::int64_t>(1, quietCharges(ns, count));
        charge(quiet * ns);
        count -= quiet;
    }
}

void Clock::wait(std::int64_t ns) {
    if (ns <= 0) {
        hooks_->service();
        return;
    }
    if (kind_ == ClockKind::Virtual) {
        virtualNs_ += ns;
        hooks_->service();
        return;
    }
    syncHostNs_ = std::max(syncHostNs_, nowNs() - slackNs) + ns;
    settle();
}

void Clock::waitUntil(std::int64_t machineNs) {
    if (kind_ == ClockKind::Virtual) {
        if (machineNs > virtualNs_) virtualNs_ = machineNs;
        hooks_->service();
        return;
    }
    syncHostNs_ = std::max(syncHostNs_, machineNs);
    settle();
}

// Sleeps until the host reaches the pace, keeping the screen shown and events delivered.
void Clock::settle() {
    for (;;) {
        hooks_->service();
        const std::int64_t left = syncHostNs_ - nowNs();
        if (left <= 0) return;
        hooks_->sleepHost(left);
    }
}

}  // namespace platform
