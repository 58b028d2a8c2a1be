// What another client sees of the screen and types into it, through Xlib: the viewable
// top-level windows, and keys sent to a window as the server sends what is typed in it.
// Included last: Xlib's macros (None, Bool) would clash with names included after it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <vector>

namespace x_screen {

inline std::vector<Window> viewableTopWindows(Display* display) {
    std::vector<Window> found;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
            found.push_back(children[i]);
    }
    if (children) XFree(children);
    return found;
}

// A press (`type` KeyPress) or release (KeyRelease) of `keysym`: a modifier held around others.
inline void sendKey(Display* display, Window window, KeySym keysym, int type) {
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, keysym);
    key.type = type;
    key.time = CurrentTime;
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
               reinterpret_cast<XEvent*>(&key));
    XFlush(display);
}

// A press and release of `keysym`.
inline void typeInto(Display* display, Window window, KeySym keysym) {
    sendKey(display, window, keysym, KeyPress);
    sendKey(display, window, keysym, KeyRelease);
}

// A window may go between two calls: its errors are not the test's.
inline int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace x_screen
