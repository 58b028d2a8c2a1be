// A window destroyed by another program (a window killer, a crashed window manager) ends the
// program as closing it does. Xlib's own handler would print the protocol error the next
// drawing raises and exit with status 1; here that error, and the window's DestroyNotify,
// just mark the window gone; so does a connection to the display cut by the server (a
// window killer that kills the client).
#pragma once

#include <SDL.h>

namespace platform {

// Starts watching `window` (no-op on displays other than X11).
void watchX11Window(SDL_Window* window);
// Looks at a window-system event (SDL_SYSWMEVENT) for the window's destruction.
void noteX11Event(const SDL_SysWMmsg* message);
// Whether the watched window was destroyed from outside (the errors SDL's requests about it
// raise from now on are ignored).
bool x11WindowGone(SDL_Window* window);
// Asks the server whether the watched window still exists (a round trip); false when it was
// destroyed (then it is gone as above).
bool x11WindowStillThere(SDL_Window* window);
// Whether the connection to the display is cut: nothing of SDL's video may be destroyed or
// shut down then, as SDL would wait for the server's answer for ever.
bool x11ConnectionLost();
// Takes the server's answers to requests about a gone window while its errors are ignored.
void x11SettleGoneWindow();

}  // namespace platform
