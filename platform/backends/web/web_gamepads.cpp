#include "platform/backends/web/web_gamepads.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace platform::web {

namespace {

using Button = ControllerButton;

// The Gamepad API's standard layout, button by button.
constexpr Button standardLayout[] = {
    Button::A,
    Button::B,
    Button::X,
    Button::Y,
    Button::LeftShoulder,
    Button::RightShoulder,
    Button::LeftTrigger,
    Button::RightTrigger,
    Button::Back,
    Button::Start,
    Button::LeftStick,
    Button::RightStick,
    Button::DpadUp,
    Button::DpadDown,
    Button::DpadLeft,
    Button::DpadRight,
    Button::Guide,
    Button::Touchpad,
};

constexpr BiosKey arrowKeys[] = {{}, {0, 0x48}, {0, 0x50}, {0, 0x4B}, {0, 0x4D}};
constexpr std::uint64_t mostRepeatsAtOnce = 16;

}  // namespace

std::optional<ControllerButton> standardButton(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(standardLayout))) return std::nullopt;
    return standardLayout[index];
}

// The direction held stays while the stick is still pushed that way past the release point
// and at least half as far as across it, so a stick held near a diagonal does not flicker.
Gamepads::Direction Gamepads::stickDirection(Direction held, int x, int y) {
    const auto along = [&](Direction d) {
        switch (d) {
            case Direction::Up:
                return -y;
            case Direction::Down:
                return y;
            case Direction::Left:
                return -x;
            case Direction::Right:
                return x;
            case Direction::None:
                break;
        }
        return 0;
    };
    if (held != Direction::None) {
        const bool vertical = held == Direction::Up || held == Direction::Down;
        const int pushed = along(held);
        const int across = std::abs(vertical ? x : y);
        if (pushed >= stickReleaseAt && pushed * 2 >= across) return held;
    }
    const int ax = std::abs(x);
    const int ay = std::abs(y);
    if (std::max(ax, ay) < stickPressAt) return Direction::None;
    if (ay >= ax) return y < 0 ? Direction::Up : Direction::Down;
    return x < 0 ? Direction::Left : Direction::Right;
}

void Gamepads::take(const std::vector<PadState>& pads, std::uint64_t nowMs,
                    std::vector<PadKey>& out) {
    std::set<int> present;
    for (const PadState& state : pads) {
        present.insert(state.index);
        Pad& pad = pads_[state.index];
        for (int b = 0; b < padButtons; ++b) {
            if (state.buttons[b] == pad.buttons[b]) continue;
            pad.buttons[b] = state.buttons[b];
            const auto button = standardButton(b);
            if (!state.buttons[b]) {
                letGo(state.index, b);
            } else if (button) {
                if (const auto& key = keyOf(keys_, *button))
                    press(state.index, b, *key, nowMs, out);
            }
        }
        const Direction stick = stickDirection(pad.stick, state.x, state.y);
        if (stick != pad.stick) {
            pad.stick = stick;
            letGo(state.index, stickSource);
            if (stick != Direction::None)
                press(state.index, stickSource, arrowKeys[static_cast<int>(stick)], nowMs, out);
        }
    }
    for (auto it = pads_.begin(); it != pads_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        if (held_.pad == it->first) held_ = {};
        it = pads_.erase(it);
    }
    if (held_.source < 0 || nowMs < held_.nextMs) return;
    const std::uint64_t due = (nowMs - held_.nextMs) / padRepeatIntervalMs + 1;
    for (std::uint64_t i = 0; i < std::min(due, mostRepeatsAtOnce); ++i)
        out.push_back({held_.key, true});
    held_.nextMs += due * padRepeatIntervalMs;
}

void Gamepads::press(int pad, int source, BiosKey key, std::uint64_t nowMs,
                     std::vector<PadKey>& out) {
    out.push_back({key, false});
    held_ = {pad, source, key, nowMs + padRepeatDelayMs};
}

void Gamepads::letGo(int pad, int source) {
    if (held_.pad == pad && held_.source == source) held_ = {};
}

void Gamepads::release() {
    held_ = {};
}

}  // namespace platform::web
