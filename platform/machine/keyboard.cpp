/*
 * Keeps typed keys in a ring addressed by BIOS offsets: push() fills it at the tail and take()
 * empties it at the head. keyWaiting() and poll() charge machine time and report an empty buffer
 * to Pc, which may end the run.
 */
#include "platform/machine/keyboard.h"
#include "platform/machine/cost.h"

#include "platform/machine/pc.h"

namespace platform {

bool Keyboard::push(BiosKey key) {
    // One slot stays unused to tell full from empty: with head at 1Eh, a tail of 3Ch would wrap
    // onto it.
    const std::uint16_t after = next(tail_);
    if (after == head_) return false;  // full: the BIOS beeps and drops the key
    slots_[(tail_ - bufferStart) / 2] = key;
    tail_ = after;
    return true;
}

std::optional<BiosKey> Keyboard::take() {
    if (head_ == tail_) return std::nullopt;
    const BiosKey key = slots_[(head_ - bufferStart) / 2];
    head_ = next(head_);
    pc_.keyTaken();
    pc_.service();  // room in the buffer for typed-ahead script keys
    return key;
}

namespace {
std::uint16_t clampPointer(std::uint16_t p) {
    // Keeps the slot index within 0..15; an odd 21h becomes 20h.
    if (p < Keyboard::bufferStart || p >= Keyboard::bufferEnd) return Keyboard::bufferStart;
    return static_cast<std::uint16_t>(p & ~1u);
}
}  // namespace

void Keyboard::setHead(std::uint16_t head) {
    head_ = clampPointer(head);
}
void Keyboard::setTail(std::uint16_t tail) {
    tail_ = clampPointer(tail);
}

bool Keyboard::keyWaiting() {
    pc_.clock().charge(cost::keyPollNs);
    if (head_ != tail_) return true;
    pc_.pollFoundNothing(cost::keyPollNs);
    return false;
}

std::optional<BiosKey> Keyboard::poll() {
    pc_.clock().charge(cost::keyPollNs);
    auto key = take();
    if (!key) pc_.pollFoundNothing(cost::keyPollNs);
    return key;
}

std::string Keyboard::inkey() {
    const auto key = poll();
    if (!key) return "";
    if (key->ascii == 0) return std::string(1, '\0') + static_cast<char>(key->scan);
    return std::string(1, static_cast<char>(key->ascii));
}

BiosKey Keyboard::waitKey() {
    for (;;) {
        // Due script keys move in first; waitForKey() may return without one, hence the loop.
        pc_.service();
        if (auto key = take()) return *key;
        pc_.waitForKey();
    }
}

}  // namespace platform
