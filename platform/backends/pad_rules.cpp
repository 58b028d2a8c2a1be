/*
 * Turns stick positions, trigger values and held buttons into steady key input. Sticks and
 * triggers have one threshold to start and another to stop, so the caller passes the previous
 * result back in each time. HeldPadKey remembers a single key, and due() tells how many repeats
 * have come due since it last counted.
 */
#include "platform/backends/pad_rules.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {
constexpr std::uint64_t mostRepeatsAtOnce = 16;

// How far the stick is pushed towards `d`, negative when pushed away; y grows downwards.
int along(StickDirection d, int x, int y) {
    switch (d) {
        case StickDirection::Up:
            return -y;
        case StickDirection::Down:
            return y;
        case StickDirection::Left:
            return -x;
        case StickDirection::Right:
            return x;
        case StickDirection::None:
            break;
    }
    return 0;
}
}  // namespace

// The direction held stays while the stick is still pushed that way past the release point
// and at least half as far as across it, so a stick held near a diagonal does not flicker
// between two directions.
StickDirection stickDirection(StickDirection held, int x, int y) {
    if (held != StickDirection::None) {
        const bool vertical = held == StickDirection::Up || held == StickDirection::Down;
        const int pushed = along(held, x, y);
        const int across = std::abs(vertical ? x : y);
        if (pushed >= stickReleaseAt && pushed * 2 >= across) return held;
    }
    const int ax = std::abs(x);
    const int ay = std::abs(y);
    if (std::max(ax, ay) < stickPressAt) return StickDirection::None;
    // An exact diagonal counts as vertical.
    if (ay >= ax) return y < 0 ? StickDirection::Up : StickDirection::Down;
    return x < 0 ? StickDirection::Left : StickDirection::Right;
}

BiosKey arrowKey(StickDirection direction) {
    constexpr BiosKey keys[] = {{}, {0, 0x48}, {0, 0x50}, {0, 0x4B}, {0, 0x4D}};
    return keys[static_cast<int>(direction)];
}

bool triggerPulled(bool pulled, int value) {
    return pulled ? value >= triggerReleaseAt : value >= triggerPressAt;
}

// The latest press replaces the key held before, so letting go of the earlier button changes
// nothing.
void HeldPadKey::press(int pad, int source, BiosKey key, std::uint64_t nowMs) {
    held_ = {pad, source, key, nowMs + padRepeatDelayMs};
}

void HeldPadKey::letGo(int pad, int source) {
    if (held_.pad == pad && held_.source == source) held_ = {};
}

void HeldPadKey::padGone(int pad) {
    if (held_.pad == pad) held_ = {};
}

int HeldPadKey::due(std::uint64_t nowMs) {
    if (held_.source < 0 || nowMs < held_.nextMs) return 0;
    // At exactly nextMs one repeat is due, one interval later two. nextMs moves past them all,
    // even beyond the cap: of 40 due, 16 are returned and 24 dropped.
    const std::uint64_t due = (nowMs - held_.nextMs) / padRepeatIntervalMs + 1;
    held_.nextMs += due * padRepeatIntervalMs;
    return static_cast<int>(std::min(due, mostRepeatsAtOnce));
}

}  // namespace platform
