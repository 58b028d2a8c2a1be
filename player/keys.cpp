/*
 * Turns BIOS key presses into byte codes, holding an extended key's scan code between two reads,
 * and counts clock ticks from a stored base.
 */
#include "player/keys.h"

#include "platform/pc/pc.h"

namespace player {

namespace {
std::uint8_t upper(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}
}  // namespace

bool KeyReader::waiting() {
    return pendingScan_.has_value() || pc_.keyboard().keyWaiting();
}

std::uint8_t KeyReader::read() {
    if (pendingScan_) {
        const std::uint8_t scan = *pendingScan_;
        pendingScan_.reset();
        return upper(scan);
    }
    const platform::BiosKey pressed = pc_.keyboard().waitKey();
    if (pressed.ascii != 0) return upper(pressed.ascii);
    if (pressed.scan == 0) return 3;
    // Until the next read() takes it, waiting() stays true, so drain() never leaves half a key
    // behind.
    pendingScan_ = pressed.scan;
    return 0;
}

void KeyReader::drain() {
    while (waiting()) read();
}

void TickClock::start() {
    if (running_) return;
    running_ = true;
    reset();
}

void TickClock::reset() {
    base_ = pc_.clock().rtcTicks();
}

// Goes on growing after stop(), which leaves the base alone.
std::uint32_t TickClock::count() const {
    return static_cast<std::uint32_t>(pc_.clock().rtcTicks() - base_);
}

}  // namespace player
