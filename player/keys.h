// The keyboard and the tick clock as the playback loop uses them.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {
class Pc;
}

namespace player {

namespace key {
inline constexpr std::uint8_t esc = 27;
inline constexpr std::uint8_t space = ' ';
}  // namespace key

// Keys through the BIOS keyboard service: a key with an ASCII code gives that code; an
// extended key gives 0 and then its scan code on the next read; a key of code 0 and scan code
// 0 gives 3. Values come upper-cased.
class KeyReader {
public:
    explicit KeyReader(platform::Pc& pc) : pc_(pc) {}
    // Whether a key (or the second half of an extended one) is waiting; every look at the
    // keyboard costs a poll of machine time.
    bool waiting();
    // Reads a key, waiting for one when none is there.
    std::uint8_t read();
    // Reads and drops every key that is waiting.
    void drain();

private:
    platform::Pc& pc_;
    std::optional<std::uint8_t> pendingScan_;
};

// The real-time clock's periodic count, 1024 ticks per second, on machine time: `count()` is
// the number of ticks since the clock was started or last reset.
class TickClock {
public:
    explicit TickClock(platform::Pc& pc) : pc_(pc) {}
    // Starting a running clock does nothing; stopping a stopped one does nothing.
    void start();
    void stop() { running_ = false; }
    bool running() const { return running_; }
    void reset();
    std::uint32_t count() const;

private:
    platform::Pc& pc_;
    bool running_ = false;
    std::uint64_t base_ = 0;
};

}  // namespace player
