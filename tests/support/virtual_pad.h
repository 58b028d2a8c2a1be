// A game controller made in the test through SDL's virtual joysticks: plugged in when made,
// pulled out when destroyed, its buttons and axes set as a player's hands would. SDL's
// joystick support must be running while one lives (a window backend starts it).
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/machine/controller_map.h"

namespace testing_pc {

class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "tavro test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        if (!joystick_) return;
        id_ = SDL_JoystickInstanceID(joystick_);
        // The triggers rest fully out, as a real controller's do.
        axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    ~VirtualPad() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return joystick_ != nullptr; }
    void button(platform::ControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, static_cast<int>(button), down ? 1 : 0);
    }
    // A trigger's axis goes from -32768 (out) to 32767 (pulled) on the joystick itself.
    void axis(SDL_GameControllerAxis axis, int value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
    }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

// Calls `step` every few milliseconds for `ms` of host time.
inline void keepPumping(int ms, const std::function<void()>& step) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
}

// Calls `step` every few milliseconds until `done()`; false when that has not come in a
// minute of host time, which only a program that never gets there takes.
inline bool keepPumpingUntil(const std::function<bool()>& done, const std::function<void()>& step) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return true;
}

}  // namespace testing_pc
