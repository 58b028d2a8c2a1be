/*
 * Turns successive snapshots of the connected pads into key presses and repeats. Each snapshot is
 * compared with the state remembered per pad index, so only a change presses a key or lets one go.
 * Presses also go to the shared held-key record, which the end of each take asks how many repeats
 * are due.
 */
#include "platform/backends/web/web_gamepads.h"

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

}  // namespace

// Indexes 0 to 17 have a button; 18 or -1 gives nullopt, so such a button presses nothing.
std::optional<ControllerButton> standardButton(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(standardLayout))) return std::nullopt;
    return standardLayout[index];
}

void Gamepads::take(const std::vector<PadState>& pads, std::uint64_t nowMs,
                    std::vector<PadKey>& out) {
    std::set<int> present;
    for (const PadState& state : pads) {
        present.insert(state.index);
        Pad& pad = pads_[state.index];
        std::array<bool, padButtons> buttons = state.buttons;
        // The page's own pressed flag for a trigger is replaced by a verdict from its value and
        // the previous verdict.
        for (int t = 0; t < 2; ++t)
            buttons[triggerButtons[t]] = pad.triggers[t] =
                triggerPulled(pad.triggers[t], state.triggers[t]);
        for (int b = 0; b < padButtons; ++b) {
            if (buttons[b] == pad.buttons[b]) continue;
            pad.buttons[b] = buttons[b];
            const auto button = standardButton(b);
            if (!buttons[b]) {
                held_.letGo(state.index, b);
            } else if (button) {
                if (const auto& key = keyOf(keys_, *button))
                    press(state.index, b, *key, nowMs, out);
            }
        }
        const StickDirection stick = stickDirection(pad.stick, state.x, state.y);
        if (stick != pad.stick) {
            pad.stick = stick;
            // Every direction shares one source, so going from left to up drops the old hold
            // before pressing the new arrow.
            held_.letGo(state.index, stickSource);
            if (stick != StickDirection::None)
                press(state.index, stickSource, arrowKey(stick), nowMs, out);
        }
    }
    // A pad missing from this snapshot loses its held keys and its remembered state.
    for (auto it = pads_.begin(); it != pads_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        held_.padGone(it->first);
        it = pads_.erase(it);
    }
    for (int due = held_.due(nowMs); due > 0; --due) out.push_back({held_.key(), true});
}

void Gamepads::press(int pad, int source, BiosKey key, std::uint64_t nowMs,
                     std::vector<PadKey>& out) {
    out.push_back({key, false});
    held_.press(pad, source, key, nowMs);
}

// Remembered buttons stay, so one still down gives no new press until it is let go.
void Gamepads::release() {
    held_.release();
}

}  // namespace platform::web
