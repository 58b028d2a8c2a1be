// The rules a game controller follows as keys, whichever interface reads it (SDL's in a
// window, the Gamepad API in the web page): where the stick and the triggers count as pushed
// and let go, and a held button or direction repeating as a held key does. No SDL here.
#pragma once

#include <cstdint>

#include "platform/machine/bios_key.h"

namespace platform {

// A held button or direction repeats as a held key does on the PC's keyboard: after a delay,
// at the typematic rate, only the latest one pressed, and marked as a repeat so that the PC
// drops it while the BIOS buffer is full (walking then never piles up steps).
inline constexpr std::uint64_t padRepeatDelayMs = 500;
inline constexpr std::uint64_t padRepeatIntervalMs = 33;  // the BIOS's fastest, 30 a second

// The left stick gives a direction once pushed past half-way along one axis (the dead zone
// around the middle gives none) and keeps it until it comes back within a third; it gives one
// direction at a time, of the axis pushed furthest, as the d-pad's four do. The triggers count
// as pressed past two thirds and as let go within a third (at rest some report half-way).
// Axes run -32768..32767, triggers 0..32767.
inline constexpr int stickPressAt = 16384;
inline constexpr int stickReleaseAt = 10923;
inline constexpr int triggerPressAt = 21845;
inline constexpr int triggerReleaseAt = 10923;

enum class StickDirection { None, Up, Down, Left, Right };

// The direction of a stick at (x, y) that held `held` until now.
StickDirection stickDirection(StickDirection held, int x, int y);
// The arrow key of a direction (none for None).
BiosKey arrowKey(StickDirection direction);
// Whether a trigger that was `pulled` is pulled at `value`.
bool triggerPulled(bool pulled, int value);

// The one button or direction that repeats: the latest pressed on any pad, until let go.
class HeldPadKey {
public:
    // `source` tells a pad's buttons and its stick apart.
    void press(int pad, int source, BiosKey key, std::uint64_t nowMs);
    void letGo(int pad, int source);
    // The pad was pulled out.
    void padGone(int pad);
    // Forgets what is held: nothing repeats until something is pressed again.
    void release() { held_ = {}; }
    // How many repeats of key() are due by `nowMs` (more than the BIOS buffer holds are not
    // counted: they would only be dropped).
    int due(std::uint64_t nowMs);
    BiosKey key() const { return held_.key; }

private:
    struct Held {
        int pad = -1;
        int source = -1;
        BiosKey key{};
        std::uint64_t nextMs = 0;
    };
    Held held_;
};

}  // namespace platform
