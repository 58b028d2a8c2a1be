// Machine time: what the programs' pace is measured in.
#pragma once

#include <cstdint>

namespace platform {

class Pc;

enum class ClockKind { Real, Virtual };

// Machine time. Waits advance it; so do the operations whose cost gave the original its pace
// (cost.h). `real`: machine time follows the steady clock and costs are paid by
// sleeping. `virtual`: time advances only by waits and costs.
class Clock {
public:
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
    // Charges the cost of an operation.
    void charge(std::int64_t ns);
    // Charges `count` operations of `ns` each as that many charge calls would, entering the PC
    // only when something falls due between them.
    void chargeRepeated(std::int64_t count, std::int64_t ns);
    // How many of `most` operations of `ns` each can be charged in one step from now before
    // the PC has something due (0: the next one must be charged alone).
    std::int64_t quietCharges(std::int64_t ns, std::int64_t most) const;
    ClockKind kind() const { return kind_; }

private:
    friend class Pc;
    explicit Clock(Pc& pc, ClockKind kind);
    std::int64_t hostNs() const;
    void settle();
    Pc& pc_;
    ClockKind kind_;
    std::int64_t startHostNs_ = 0;
    std::int64_t virtualNs_ = 0;
    // Real mode: costs charged since syncHostNs_ that are not paid yet.
    std::int64_t syncHostNs_ = 0;
    std::int64_t debtNs_ = 0;
};

}  // namespace platform
