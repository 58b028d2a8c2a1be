/*
 * Turns SDL's game-controller events into key actions. take() sends each event to a handler:
 * device events keep the map of pads by instance id, buttons are looked up in the key table, and
 * stick and trigger motion is first reduced to pressed or let go. Presses meet in press(), which
 * queues the key and hands it to the one shared held key, from which repeat() later queues what is
 * due. start() comes first, and stop() closes the pads before it quits the subsystem.
 */
#include "platform/backends/sdl/controllers.h"

#include <algorithm>
#include <cstdlib>

namespace platform::sdl {

namespace {

using Button = ControllerButton;

// The settings' button names are SDL's, in SDL's order.
static_assert(static_cast<int>(Button::A) == SDL_CONTROLLER_BUTTON_A);
static_assert(static_cast<int>(Button::Start) == SDL_CONTROLLER_BUTTON_START);
static_assert(static_cast<int>(Button::DpadUp) == SDL_CONTROLLER_BUTTON_DPAD_UP);
static_assert(static_cast<int>(Button::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(static_cast<int>(Button::Touchpad) == SDL_CONTROLLER_BUTTON_TOUCHPAD);
// SDL reports the triggers as axes, so their button numbers begin where SDL's own end. An SDL with
// more buttons stops the build here, since button() uses SDL's number directly as an index into
// the key table.
static_assert(static_cast<int>(Button::LeftTrigger) == SDL_CONTROLLER_BUTTON_MAX);

}  // namespace

void Controllers::start() {
    // SDL counts starts of a subsystem, so a second one here would outlast the single quit in
    // stop().
    if (started_) return;
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_) SDL_ClearError();
}

void Controllers::stop() {
    for (auto& [id, pad] : pads_)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    held_.release();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

bool Controllers::wants(Uint32 type) {
    switch (type) {
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            return true;
        default:
            return false;
    }
}

// An entry can exist without an open controller, because axis() creates one for an id it does not
// know.
std::size_t Controllers::open() const {
    return static_cast<std::size_t>(std::count_if(
        pads_.begin(), pads_.end(), [](const auto& entry) { return entry.second.controller; }));
}

void Controllers::take(const SDL_Event& event, std::uint64_t nowMs, std::vector<KeyAction>* out) {
    switch (event.type) {
        // Here `which` is a device index; in the other controller events it is an instance id.
        case SDL_CONTROLLERDEVICEADDED:
            added(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            removed(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            button(event.cbutton.which, event.cbutton.button,
                   event.type == SDL_CONTROLLERBUTTONDOWN, nowMs, out);
            break;
        case SDL_CONTROLLERAXISMOTION:
            axis(event.caxis.which, event.caxis.axis, event.caxis.value, nowMs, out);
            break;
        default:
            break;
    }
}

// SDL may report a controller twice (at start and as it is found); it is opened once.
void Controllers::added(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // Device indices shift as controllers come and go, while the instance id stays the same for as
    // long as one is plugged in.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    const auto known = pads_.find(id);
    if (known != pads_.end() && known->second.controller) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        SDL_ClearError();
        return;
    }
    pads_[id].controller = controller;
}

void Controllers::removed(SDL_JoystickID id) {
    const auto pad = pads_.find(id);
    if (pad == pads_.end()) return;
    if (pad->second.controller) SDL_GameControllerClose(pad->second.controller);
    pads_.erase(pad);
    held_.padGone(id);
}

void Controllers::button(SDL_JoystickID pad, int button, bool down, std::uint64_t nowMs,
                         std::vector<KeyAction>* out) {
    if (button < 0 || button >= controllerButtonCount) return;
    if (!down) {
        held_.letGo(pad, button);
        return;
    }
    // A button without a key does nothing, so whatever was repeating goes on.
    if (const auto& key = keys_[button]) press(pad, button, *key, nowMs, out);
}

void Controllers::axis(SDL_JoystickID id, int axis, int value, std::uint64_t nowMs,
                       std::vector<KeyAction>* out) {
    Pad& pad = pads_[id];
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
        case SDL_CONTROLLER_AXIS_LEFTY: {
            (axis == SDL_CONTROLLER_AXIS_LEFTX ? pad.x : pad.y) = value;
            // SDL sends one axis per event, so the other comes from the last value stored.
            const StickDirection now = stickDirection(pad.stick, pad.x, pad.y);
            if (now == pad.stick) return;
            pad.stick = now;
            // Going straight from Up to Right ends the old hold before the new one starts; back in
            // the middle, only this happens.
            held_.letGo(id, stickSource);
            if (now != StickDirection::None) press(id, stickSource, arrowKey(now), nowMs, out);
            return;
        }
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            const bool left = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
            bool& pulled = pad.triggers[left ? 0 : 1];
            // With the pad rules' limits, a pull to 22000 presses, easing to 15000 changes nothing
            // and 10000 lets go.
            const bool now = triggerPulled(pulled, value);
            if (now == pulled) return;
            pulled = now;
            const auto which = static_cast<int>(left ? Button::LeftTrigger : Button::RightTrigger);
            button(id, which, now, nowMs, out);
            return;
        }
        default:
            return;
    }
}

void Controllers::press(SDL_JoystickID pad, int source, BiosKey key, std::uint64_t nowMs,
                        std::vector<KeyAction>* out) {
    // The caller has already stored the stick or trigger state, so something pressed while `out`
    // is null neither gives a key nor starts repeating afterwards.
    if (!out) return;
    out->push_back({KeyAction::Kind::Key, key, false});
    held_.press(pad, source, key, nowMs);
}

void Controllers::repeat(std::uint64_t nowMs, std::vector<KeyAction>& out) {
    for (int i = held_.due(nowMs); i > 0; --i)
        out.push_back({KeyAction::Kind::Key, held_.key(), true});
}

void Controllers::release() {
    held_.release();
    // The stick's x and y are kept, so one still pushed past the press point counts as a new press
    // at its next motion event.
    for (auto& [id, pad] : pads_) {
        pad.stick = StickDirection::None;
        pad.triggers[0] = pad.triggers[1] = false;
    }
}

}  // namespace platform::sdl
