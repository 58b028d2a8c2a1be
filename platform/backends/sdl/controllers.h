// Game controllers as keys: SDL's game-controller API, controllers plugged in and out at any
// time, each button giving the key the program's controller map says, the d-pad and the left
// stick giving the arrow keys.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/backends/sdl/key_translator.h"
#include "platform/machine/controller_map.h"

namespace platform::sdl {

// A held button or direction repeats as a held key does on the PC's keyboard: after a delay,
// at the typematic rate, only the latest one pressed, and marked as a repeat so that the PC
// drops it while the BIOS buffer is full (walking then never piles up steps).
inline constexpr std::uint64_t controllerRepeatDelayMs = 500;
inline constexpr std::uint64_t controllerRepeatIntervalMs = 33;  // the BIOS's fastest, 30 a second

// The left stick gives a direction once pushed past half-way along one axis (the dead zone
// around the middle gives none) and keeps it until it comes back within a third; it gives one
// direction at a time, of the axis pushed furthest, as the d-pad's four do. The triggers count
// as pressed past two thirds and as let go within a third (at rest some report half-way).
inline constexpr int stickPressAt = 16384;
inline constexpr int stickReleaseAt = 10923;
inline constexpr int triggerPressAt = 21845;
inline constexpr int triggerReleaseAt = 10923;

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
    enum class Direction { None, Up, Down, Left, Right };
    struct Pad {
        SDL_GameController* controller = nullptr;
        int x = 0, y = 0;  // the left stick
        Direction stick = Direction::None;
        bool triggers[2] = {false, false};
    };
    // What is held and repeats: a button of a controller, or its stick.
    struct Held {
        SDL_JoystickID pad = -1;
        int source = -1;  // a ControllerButton, or stickSource
        BiosKey key{};
        std::uint64_t nextMs = 0;
    };
    static constexpr int stickSource = controllerButtonCount;

    void added(int deviceIndex);
    void removed(SDL_JoystickID pad);
    void button(SDL_JoystickID pad, int button, bool down, std::uint64_t nowMs,
                std::vector<KeyAction>* out);
    void axis(SDL_JoystickID pad, int axis, int value, std::uint64_t nowMs,
              std::vector<KeyAction>* out);
    void press(SDL_JoystickID pad, int source, BiosKey key, std::uint64_t nowMs,
               std::vector<KeyAction>* out);
    void letGo(SDL_JoystickID pad, int source);
    static Direction stickDirection(const Pad& pad);

    ControllerKeys keys_;
    bool started_ = false;
    std::map<SDL_JoystickID, Pad> pads_;
    Held held_;
};

}  // namespace platform::sdl
