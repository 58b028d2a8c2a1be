#include "platform/backends/sdl/window_handover.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::sdl {
namespace {

bool onX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "x11";
}

#if defined(SDL_VIDEO_DRIVER_X11)
// SDL loads Xlib itself; the two calls needed to keep a bad id from ending the program with
// Xlib's default error report are taken from the same library.
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using Sync = int (*)(Display*, Bool);
using SelectInput = int (*)(Display*, Window, long);

// What this program reads from the window it draws in: keys, focus, exposure, its size and
// state. Not the pointer's buttons: only one client may select those, and that is the parent.
constexpr long childEvents = KeyPressMask | KeyReleaseMask | FocusChangeMask | ExposureMask |
                             StructureNotifyMask | PropertyChangeMask | KeymapStateMask;

bool xFailed = false;
int noteError(Display*, XErrorEvent*) {
    xFailed = true;
    return 0;
}

class XErrorsCaught {
public:
    XErrorsCaught() {
        library_ = SDL_LoadObject("libX11.so.6");
        if (!library_) return;
        set_ = reinterpret_cast<SetErrorHandler>(SDL_LoadFunction(library_, "XSetErrorHandler"));
        sync_ = reinterpret_cast<Sync>(SDL_LoadFunction(library_, "XSync"));
        select_ = reinterpret_cast<SelectInput>(SDL_LoadFunction(library_, "XSelectInput"));
        if (set_ && sync_) {
            xFailed = false;
            previous_ = set_(noteError);
        }
    }
    ~XErrorsCaught() {
        if (set_ && sync_) set_(previous_);
        if (library_) SDL_UnloadObject(library_);
    }
    XErrorsCaught(const XErrorsCaught&) = delete;
    XErrorsCaught& operator=(const XErrorsCaught&) = delete;
    bool active() const { return set_ && sync_ && select_; }
    // SDL reads the events of a window it did not make only once they are asked for.
    void selectEvents(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            select_(info.info.x11.display, info.info.x11.window, childEvents);
    }
    // Whether anything done on `window`'s display so far failed.
    bool failed(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            display_ = info.info.x11.display;
        return failed();
    }
    bool failed() {
        if (display_) sync_(display_, False);
        return xFailed;
    }

private:
    void* library_ = nullptr;
    SetErrorHandler set_ = nullptr;
    Sync sync_ = nullptr;
    SelectInput select_ = nullptr;
    ErrorHandler previous_ = nullptr;
    Display* display_ = nullptr;
};

// The property a parent's window carries for the child it starts: a token only the two know
// (it travels in the hand-over record, an anonymous file), so a child draws in no other window.
constexpr const char* tokenProperty = "_TAVRO_CHILD_TOKEN";
constexpr long tokenLongest = 256;

// Whether window `xid` carries `token`, asked on a connection of this check's own, before SDL
// knows of the window. (The property's calls are Xlib's own: the backends link it where SDL
// has X11, as x11_watch.cpp does.)
bool carriesToken(unsigned long xid, const std::string& token) {
    if (token.empty() || token.size() > tokenLongest) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool same = false;
    {
        XErrorsCaught errors;  // a window that is gone is a "no", not Xlib's exit
        const Atom property = XInternAtom(display, tokenProperty, True);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        if (property != 0 &&
            XGetWindowProperty(display, xid, property, 0, tokenLongest / 4, False, XA_STRING, &type,
                               &format, &count, &after, &value) == Success &&
            value) {
            same = type == XA_STRING && format == 8 && after == 0 && count == token.size() &&
                   std::memcmp(value, token.data(), count) == 0;
        }
        if (value) XFree(value);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return same;
}
#endif

}  // namespace

std::string shareableWindowId(SDL_Window* window, const std::string& token) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!window || !onX11() || token.empty() || token.size() > tokenLongest) return "";
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return "";
    Display* display = info.info.x11.display;
    const Window xid = info.info.x11.window;
    XChangeProperty(display, xid, XInternAtom(display, tokenProperty, False), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(token.data()),
                    static_cast<int>(token.size()));
    XSync(display, False);  // on the window before the child can look
    return std::to_string(static_cast<unsigned long>(xid));
#else
    (void)window;
    (void)token;
    return "";
#endif
}

SDL_Window* adoptWindow(const std::string& id, const std::string& token) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (id.empty() || id.size() > 12 || id.find_first_not_of("0123456789") != std::string::npos ||
        !onX11())
        return nullptr;
    errno = 0;
    const unsigned long xid = std::strtoul(id.c_str(), nullptr, 10);
    if (errno != 0 || xid == 0 || !carriesToken(xid, token)) return nullptr;
    XErrorsCaught errors;
    if (!errors.active()) return nullptr;
    // Marked for OpenGL from the start where OpenGL is there: an OpenGL renderer would otherwise
    // make SDL set the window up anew, which puts a fullscreen window back to its own size for
    // a moment.
    const void* handle = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(xid));
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_Window* window = SDL_CreateWindowFrom(handle);
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
    if (!window && !errors.failed()) window = SDL_CreateWindowFrom(handle);
    if (window && errors.failed(window)) {
        SDL_DestroyWindow(window);  // a foreign window: only SDL's record of it goes
        errors.failed();            // what that asked of the display is answered while caught
        window = nullptr;
    }
    return window;
#else
    (void)id;
    (void)token;
    return nullptr;
#endif
}

void listenToAdoptedWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    XErrorsCaught errors;
    if (!errors.active()) return;
    errors.selectEvents(window);
    errors.failed(window);
#else
    (void)window;
#endif
}

}  // namespace platform::sdl
