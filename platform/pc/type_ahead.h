// Keys on their way into the BIOS buffer, which holds 15: the input script's, and the ones
// typed or pasted on the host, each waiting in order for room as the program reads keys.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "platform/machine/bios_key.h"
#include "platform/machine/keyboard.h"

namespace platform {

class TypeAhead {
public:
    // At most `hostLimit` keys typed on the host wait; more are dropped with one warning.
    TypeAhead(Keyboard& keyboard, std::size_t hostLimit)
        : keyboard_(keyboard), hostLimit_(hostLimit) {}
    void addScriptKeys(const std::vector<BiosKey>& keys);
    // A key typed on the host: into the buffer, or behind the keys already waiting.
    void hostKeyPressed(BiosKey key);
    // A held key's repeat: into the buffer at once or nowhere, as the BIOS did.
    void hostKeyRepeated(BiosKey key);
    // Moves waiting keys into the buffer while it has room, the script's first.
    void feed();
    bool empty() const { return script_.empty() && host_.empty(); }
    // What waits, for another program to go on with.
    const std::vector<BiosKey>& scriptKeys() const { return script_; }
    std::vector<BiosKey> typedKeys() const { return {host_.begin(), host_.end()}; }
    void restore(const std::vector<BiosKey>& scriptKeys, const std::vector<BiosKey>& typedKeys);

private:
    Keyboard& keyboard_;
    std::size_t hostLimit_;
    std::vector<BiosKey> script_;
    std::deque<BiosKey> host_;
    bool hostOverflowed_ = false;
};

}  // namespace platform
