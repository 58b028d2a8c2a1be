// A window destroyed by another program (a window killer, a crashed window manager) ends the
// program as closing it does. Xlib's own handler would print the protocol error the next
// drawing raises and exit with status 1; here that error, and the window's DestroyNotify,
// just mark the window gone.
#pragma once

#include <SDL.h>

namespace platform {

// Starts watching `window` (no-op on displays other than X11).
void watchX11Window(SDL_Window* window);
// Looks at a window-system event (SDL_SYSWMEVENT) for the window's destruction.
void noteX11Event(const SDL_SysWMmsg* message);
// Whether the watched window was destroyed from outside.
bool x11WindowGone(SDL_Window* window);

}  // namespace platform
