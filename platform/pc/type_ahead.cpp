#include "platform/pc/type_ahead.h"

#include "platform/host/host.h"

namespace platform {

void TypeAhead::addScriptKeys(const std::vector<BiosKey>& keys) {
    script_.insert(script_.end(), keys.begin(), keys.end());
}

void TypeAhead::feed() {
    // Nothing waits almost always: this runs at every port access and item read.
    if (!script_.empty()) {
        std::size_t fed = 0;
        while (fed < script_.size() && keyboard_.push(script_[fed])) ++fed;
        script_.erase(script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(fed));
        if (!script_.empty()) return;
    }
    while (!host_.empty() && keyboard_.push(host_.front())) host_.pop_front();
    if (host_.empty()) hostOverflowed_ = false;
}

// The BIOS buffer holds 15 keys; what the user types or pastes beyond them waits here, in
// order, and moves in as the program reads keys.
void TypeAhead::hostKeyPressed(BiosKey key) {
    if (empty() && keyboard_.push(key)) return;
    if (host_.size() >= hostLimit_) {
        if (!hostOverflowed_) {
            warn("too many keys typed ahead; dropping keys");
        }
        hostOverflowed_ = true;
        return;
    }
    host_.push_back(key);
}

// A held key's repeats go straight into the BIOS buffer or nowhere: one that would have to
// wait (the buffer full, or keys queued before it) is dropped, as the BIOS did.
void TypeAhead::hostKeyRepeated(BiosKey key) {
    if (empty()) keyboard_.push(key);
}

void TypeAhead::restore(const std::vector<BiosKey>& scriptKeys,
                        const std::vector<BiosKey>& typedKeys) {
    script_ = scriptKeys;
    host_.assign(typedKeys.begin(), typedKeys.end());
}

}  // namespace platform
