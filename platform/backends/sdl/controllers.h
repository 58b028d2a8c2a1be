// Game controllers as keys: SDL's game-controller API, controllers plugged in and out at any
// time, each button giving the key the program's controller map says, the d-pad and the left
// stick giving the arrow keys.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/backends/pad_rules.h"
#include "platform/backends/sdl/key_translator.h"
#include "platform/machine/controller_map.h"

namespace platform::sdl {

// The stick's and triggers' press points and a held button's repeat are the rules every
// pad follows (pad_rules.h); this is SDL's way of reading the pads.
inline constexpr std::uint64_t controllerRepeatDelayMs = padRepeatDelayMs;
inline constexpr std::uint64_t controllerRepeatIntervalMs = padRepeatIntervalMs;

class Controllers {
public:
    explicit Controllers(const ControllerKeys& keys) : keys_(keys) {}
    ~Controllers() { stop(); }
    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    // Starts SDL's game-controller support (quietly without it). SDL then reports the
    // controllers already plugged in as added, as it does those plugged in later.
    void start();
    void stop();
    // Whether `type` is an event take() wants.
    static bool wants(Uint32 type);
    // Takes one controller event at host time `nowMs`: controllers are opened as they come and
    // closed as they go; presses become key actions in `out`, or only change what is held
    // when `out` is null (the window is away).
    void take(const SDL_Event& event, std::uint64_t nowMs, std::vector<KeyAction>* out);
    // The repeats of the held button or direction that are due by `nowMs`.
    void repeat(std::uint64_t nowMs, std::vector<KeyAction>& out);
    // Forgets what is held (the window lost the focus or gave way to another program): nothing
    // repeats until something is pressed again.
    void release();
    // How many controllers are open.
    std::size_t open() const;

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        int x = 0, y = 0;  // the left stick
        StickDirection stick = StickDirection::None;
        bool triggers[2] = {false, false};
    };
    // What is held and repeats is a button of a controller (a ControllerButton) or its stick.
    static constexpr int stickSource = controllerButtonCount;

    void added(int deviceIndex);
    void removed(SDL_JoystickID pad);
    void button(SDL_JoystickID pad, int button, bool down, std::uint64_t nowMs,
                std::vector<KeyAction>* out);
    void axis(SDL_JoystickID pad, int axis, int value, std::uint64_t nowMs,
              std::vector<KeyAction>* out);
    void press(SDL_JoystickID pad, int source, BiosKey key, std::uint64_t nowMs,
               std::vector<KeyAction>* out);

    ControllerKeys keys_;
    bool started_ = false;
    std::map<SDL_JoystickID, Pad> pads_;
    HeldPadKey held_;
};

}  // namespace platform::sdl
