#include "game/core/timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/dos/errors.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

using namespace std::chrono_literals;

// The calibration watches the keyboard about once a millisecond.
constexpr std::int64_t keyCheckNs = std::chrono::nanoseconds(1ms).count();
// A value no tick byte (0..255) can equal: once set, only the pass counter ends a wait.
constexpr float tickNever = 256;

// Loop passes that fit into `elapsedNs` of the tick on the calibrating machine (to the nearest
// pass: tick starts fall on whole nanoseconds). The first pass always counts, because the loop
// tests for a key only after counting it.
std::int32_t passesIn(std::int64_t elapsedNs) {
    const auto passes =
        std::llround(static_cast<double>(elapsedNs) * loopPassesPerTick / timerTickNs);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(passes, 1, loopPassesPerTick));
}

// Machine time of `passes` passes of the wait loop.
std::int64_t passesNs(std::int64_t passes) {
    return static_cast<std::int64_t>(static_cast<double>(passes) * timerTickNs / loopPassesPerTick +
                                     0.5);
}

// The first call: wait for the start of a fresh tick, then count through one full tick while
// watching the keyboard buffer.
void calibrate(Kernel& kernel) {
    platform::Clock& clock = kernel.pc.clock();
    platform::Keyboard& keyboard = kernel.pc.keyboard();
    DelayState& state = kernel.delay;

    state.T1 = clock.tickByte();
    const std::uint32_t tick = clock.biosTicks() + 1;
    const std::int64_t start = clock.tickStartNs(tick);
    const std::int64_t end = clock.tickStartNs(tick + 1);
    clock.waitUntil(start);
    state.T2 = clock.tickByte();

    bool keyed = false;
    while (clock.nowNs() < end) {
        if (keyboard.head() != keyboard.tail()) {
            keyed = true;
            break;
        }
        clock.wait(std::min(keyCheckNs, end - clock.nowNs()));
    }
    state.SYSFACT = passesIn(std::min(clock.nowNs(), end) - start);
    if (keyed) keyboard.poll();  // the key that ended the calibration is lost
    state.T2 = tickNever;
    state.Z = 0;
}

}  // namespace

void DELAY(Kernel& kernel, float MSECS) {
    DelayState& state = kernel.delay;
    if (state.SYSFACT == 0) {
        calibrate(kernel);
        return;
    }
    if (!(MSECS > 0)) return;
    // The loop counts COUNT up from -n to Z (0), one pass at a time.
    state.COUNT = platform::toInt32(static_cast<float>(state.SYSFACT) * MSECS) / -54;
    if (state.COUNT >= 0) return;
    kernel.pc.clock().wait(passesNs(-static_cast<std::int64_t>(state.COUNT)));
    state.COUNT = static_cast<std::int32_t>(state.Z);
}

void CLEARINKEY(platform::Pc& pc) {
    pc.keyboard().setHead(pc.keyboard().tail());
}

std::int32_t BYTESREQUIRED(platform::Pc& pc, std::string_view FILENAME) {
    platform::Dos& dos = pc.dos();
    const auto size = dos.fileSize(FILENAME);
    if (!size) return 0;
    if (*size == 0) {
        try {
            dos.kill(FILENAME);
        } catch (const platform::BasicError& error) {
            // A folder that does not let the file go keeps it; its size is 0 either way.
            if (error.code() != platform::err::PathFileAccessError) throw;
        }
        return 0;
    }
    if (*size > 0x7FFFFFFFu) platform::raise(platform::err::Overflow);
    return static_cast<std::int32_t>(*size);
}

}  // namespace game
