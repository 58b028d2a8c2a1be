// Machine time: what the programs' pace is measured in.
#pragma once

#include <cstdint>

namespace platform {

enum class ClockKind { Real, Virtual };

// What entering the PC does, given to the clock by what it runs in (the Pc): every poll, wait
// and port access ends up here, so host events, the input script and the screen are served.
class ClockHooks {
public:
    // At every entry into the PC: delivers what is due.
    virtual void service() = 0;
    // The machine time at which service() next has something to do that depends on machine
    // time (an input-script line), so a run of costs can be charged in one step up to it.
    virtual std::int64_t nextDueNs() const = 0;
    // The real clock lets `ns` of host time pass to keep its pace: the one place the PC sleeps
    // on the host, so what shows the screen decides how (waking for events, or yielding).
    virtual void sleepHost(std::int64_t ns) = 0;

protected:
    ~ClockHooks() = default;
};

// Machine time. Waits advance it; so do the operations whose cost gave the original its pace
// (cost.h). `real`: machine time follows the steady clock and costs are paid by
// sleeping. `virtual`: time advances only by waits and costs.
class Clock {
public:
    // Without hooks, entering the PC does nothing and the real clock just sleeps.
    explicit Clock(ClockKind kind, ClockHooks* hooks = nullptr);
    std::int64_t nowNs() const;
    // The BIOS timer-tick count (about 18.2 per second) and its low byte at 0040:006Ch.
    std::uint32_t biosTicks() const;
    std::uint8_t tickByte() const { return static_cast<std::uint8_t>(biosTicks()); }
    // Machine time of the start of BIOS tick `tick`.
    std::int64_t tickStartNs(std::uint32_t tick) const;
    // The real-time clock's periodic count, 1024 per second since start.
    std::uint64_t rtcTicks() const;
    // Spends `ns` of machine time (sleeping in real mode, while the screen stays shown).
    void wait(std::int64_t ns);
    void waitUntil(std::int64_t machineNs);
    // Enters the PC without spending machine time.
    void enter() { hooks_->service(); }
    // Charges the cost of an operation.
    void charge(std::int64_t ns);
    // Charges `count` operations of `ns` each as that many charge calls would, entering the PC
    // only when something falls due between them.
    void chargeRepeated(std::int64_t count, std::int64_t ns);
    // How many of `most` operations of `ns` each can be charged in one step from now before
    // the PC has something due (0: the next one must be charged alone).
    std::int64_t quietCharges(std::int64_t ns, std::int64_t most) const;
    ClockKind kind() const { return kind_; }

    // Virtual clock: the run starts at machine time `ns` (a parent program's).
    void startAt(std::int64_t ns);
    // Real clock: the host's steady time at machine time 0, and a start from another
    // program's, so machine time goes on from where that program's was.
    std::int64_t hostStartNs() const { return startHostNs_; }
    void followHostStart(std::int64_t hostStartNs);

private:
    std::int64_t hostNs() const;
    void settle();
    ClockHooks* hooks_;
    ClockKind kind_;
    std::int64_t startHostNs_ = 0;
    std::int64_t virtualNs_ = 0;
    // Real mode: the machine time the costs and waits spent so far have paid up to.
    std::int64_t syncHostNs_ = 0;
};

}  // namespace platform
