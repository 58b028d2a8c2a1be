/*
 * Keeps typed keys in a ring of 16 slots addressed by BIOS offsets, where equal head and tail mean
 * empty. Keys enter at the tail through push, and every read goes through take, which frees the
 * slot and then enters the PC so that queued keys can move in. Polls charge their cost before they
 * look, while waitKey loops until a key is there.
 */
#include "platform/machine/keyboard.h"

#include <stdexcept>

#include "platform/machine/cost.h"

namespace platform {

namespace {
// A keyboard on its own: nobody types, so a wait for a key could never end.
class NoHooks final : public KeyboardHooks {
public:
    void keyTaken() override {}
    void pollFoundNothing(std::int64_t) override {}
    void waitForKey() override { throw std::logic_error("no key can come"); }
};
// Holds no state, so all keyboards without hooks can share it, and hooks_ is never null.
NoHooks noHooks;
}  // namespace

Keyboard::Keyboard(Clock& clock, KeyboardHooks* hooks)
    : clock_(clock), hooks_(hooks ? hooks : &noHooks) {}

void Keyboard::restore(std::uint16_t head, std::uint16_t tail, const Slots& slots) {
    head_ = head;
    tail_ = tail;
    slots_ = slots;
}

bool Keyboard::push(BiosKey key) {
    const std::uint16_t after = next(tail_);
    // One slot always stays unused, since a sixteenth key would make head equal tail and look like
    // an empty buffer.
    if (after == head_) return false;  // full: the BIOS beeps and drops the key
    slots_[(tail_ - bufferStart) / 2] = key;
    tail_ = after;
    return true;
}

std::optional<BiosKey> Keyboard::take() {
    if (head_ == tail_) return std::nullopt;
    const BiosKey key = slots_[(head_ - bufferStart) / 2];
    // The head moves before the PC is entered, as that call may push a key into the slot just
    // freed.
    head_ = next(head_);
    hooks_->keyTaken();
    clock_.enter();  // room in the buffer for typed-ahead script keys
    return key;
}

namespace {
std::uint16_t clampPointer(std::uint16_t p) {
    if (p < Keyboard::bufferStart || p >= Keyboard::bufferEnd) return Keyboard::bufferStart;
    // Slots are two bytes wide, so an odd offset drops to its slot's start: 2Dh becomes 2Ch.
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
    clock_.charge(cost::keyPollNs);
    if (head_ != tail_) return true;
    hooks_->pollFoundNothing(cost::keyPollNs);
    return false;
}

std::optional<BiosKey> Keyboard::poll() {
    clock_.charge(cost::keyPollNs);
    auto key = take();
    if (!key) hooks_->pollFoundNothing(cost::keyPollNs);
    return key;
}

std::string Keyboard::inkey() {
    const auto key = poll();
    if (!key) return "";
    // Built by count because a "\0" literal would end at once; Up gives 00h, 48h.
    if (key->ascii == 0) return std::string(1, '\0') + static_cast<char>(key->scan);
    return std::string(1, static_cast<char>(key->ascii));
}

BiosKey Keyboard::waitKey() {
    for (;;) {
        clock_.enter();
        if (auto key = take()) return *key;
        hooks_->waitForKey();
    }
}

}  // namespace platform
