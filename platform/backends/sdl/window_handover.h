// One window for programs that start one another: on X11 a parent hands its window to its
// child, which draws in it until it ends.
#pragma once

#include <SDL.h>

#include <string>

namespace platform::sdl {

// The id of `window` for a child to draw in, marked with the child's `token` (an X property
// on the window) before the child starts; "" when the display cannot share a window (Wayland,
// or a driver that is not X11).
std::string shareableWindowId(SDL_Window* window, const std::string& token);

// The parent's window `id` (from shareableWindowId), ready to draw in, when it carries `token`;
// null when it cannot be used (a window the parent did not mark for this program, such as the
// root window or another program's, another display, a window that is gone, a malformed id),
// and then nothing has happened to it.
SDL_Window* adoptWindow(const std::string& id, const std::string& token);

// From now on the keys typed in an adopted window come to this program. Until then the parent
// passes them on; this is done last, just before the parent is told, so that none comes twice.
void listenToAdoptedWindow(SDL_Window* window);

}  // namespace platform::sdl
