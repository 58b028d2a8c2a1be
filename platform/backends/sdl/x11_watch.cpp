#include "platform/backends/sdl/x11_watch.h"

#include <SDL_syswm.h>

#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>
#endif

namespace platform {

#ifdef SDL_VIDEO_DRIVER_X11
namespace {

// One window at a time: a program has one. Windows that went before it stay listed: SDL
// still asks the server about them (destroying what is left when its video shuts down).
Window watched = 0;
Display* watchedDisplay = nullptr;
bool gone = false;
std::vector<Window> goneBefore;
bool connectionLost = false;
XErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    const bool ours = watched != 0 && error->resourceid == watched;
    if (ours && (error->error_code == BadWindow || error->error_code == BadDrawable ||
                 error->error_code == BadMatch)) {
        gone = true;
    }
    // Once the window is gone every request about it fails; none of that is news.
    if (gone ||
        std::find(goneBefore.begin(), goneBefore.end(), error->resourceid) != goneBefore.end())
        return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

// The display connection itself was cut (the window's client killed, the server gone): the
// window is gone with it. Xlib would exit with status 1 after this; from 1.7 on it can be
// told to go on, and every later request then fails quietly.
int onXIoError(Display*) {
    gone = connectionLost = true;
    return 0;
}

#ifdef TAVRO_X11_IO_EXIT_HANDLER
void onXIoExit(Display*, void*) {
    gone = connectionLost = true;
}
#endif

Window x11Id(SDL_Window* window, Display** display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    if (display) *display = info.info.x11.display;
    return info.info.x11.window;
}

}  // namespace

void watchX11Window(SDL_Window* window) {
    Display* display = nullptr;
    const Window id = x11Id(window, &display);
    if (!id) return;
    if (gone && watched != id) goneBefore.push_back(watched);
    watched = id;
    watchedDisplay = display;
    gone = false;
    const XErrorHandler current = XSetErrorHandler(onXError);
    if (current != onXError) previousHandler = current;
#ifdef TAVRO_X11_IO_EXIT_HANDLER
    XSetIOErrorHandler(onXIoError);
    XSetIOErrorExitHandler(display, onXIoExit, nullptr);
#endif
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void noteX11Event(const SDL_SysWMmsg* message) {
    if (!message || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = message->msg.x11.event;
    if (event.type == DestroyNotify && watched != 0 && event.xdestroywindow.window == watched)
        gone = true;
}

bool x11WindowGone(SDL_Window* window) {
    return gone && watched != 0 && window && x11Id(window, nullptr) == watched;
}

bool x11ConnectionLost() {
    return connectionLost;
}

bool x11WindowStillThere(SDL_Window* window) {
    if (!gone && watchedDisplay && x11Id(window, nullptr) == watched) {
        XWindowAttributes attributes;
        XGetWindowAttributes(watchedDisplay, watched, &attributes);
        XSync(watchedDisplay, False);  // a BadWindow reaches the handler now
    }
    return !x11WindowGone(window);
}

void x11SettleGoneWindow() {
    if (gone && !connectionLost && watchedDisplay) XSync(watchedDisplay, False);
}

#else

void watchX11Window(SDL_Window*) {}
void noteX11Event(const SDL_SysWMmsg*) {}
bool x11WindowGone(SDL_Window*) {
    return false;
}
bool x11ConnectionLost() {
    return false;
}
bool x11WindowStillThere(SDL_Window*) {
    return true;
}
void x11SettleGoneWindow() {}

#endif

}  // namespace platform
