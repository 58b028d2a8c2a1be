#include "platform/backends/sdl/present_way.h"

#include <SDL_syswm.h>

#include <string>

#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>
#endif

namespace platform::sdl {

PresentWay requestedPresentWay(std::string_view name) {
    if (name == "surface") return PresentWay::Surface;
    if (name == "software") return PresentWay::Software;
    return PresentWay::Gpu;
}

const char* presentWayName(PresentWay way) {
    switch (way) {
        case PresentWay::Surface:
            return "surface";
        case PresentWay::Software:
            return "software";
        case PresentWay::Gpu:
            return "gpu";
    }
    return "gpu";
}

std::string_view openGlRenderer() {
    static std::string name;
    static bool probed = false;
    if (probed) return name;
    probed = true;
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return name;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using GetString = const unsigned char* (*)(unsigned int);
        constexpr unsigned int glRenderer = 0x1F01;
        if (auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
            if (const unsigned char* text = getString(glRenderer))
                name = reinterpret_cast<const char*>(text);
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    SDL_ClearError();
    return name;
}

namespace {

bool rasterisedInSoftware(std::string_view renderer) {
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
        if (renderer.find(software) != std::string_view::npos) return true;
    }
    return renderer.empty();
}

// Whether an X server can give OpenGL direct access to a GPU at all (DRI2 or DRI3): a virtual
// one (Xvfb, Xvnc, a remote desktop's) cannot, and asking it costs far less than starting
// OpenGL (a fifth of a second with llvmpipe) to read its renderer's name.
bool x11WithoutDirectRendering(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    int opcode = 0, event = 0, error = 0;
    Display* display = info.info.x11.display;
    return !XQueryExtension(display, "DRI3", &opcode, &event, &error) &&
           !XQueryExtension(display, "DRI2", &opcode, &event, &error);
#else
    (void)window;
    return false;
#endif
}

}  // namespace

PresentWay choosePresentWay(SDL_Window* window, PresentWay requested, bool automatic) {
    PresentWay way = requested;
    if (automatic) {
        const bool software =
            x11WithoutDirectRendering(window) || rasterisedInSoftware(openGlRenderer());
        way = software ? PresentWay::Surface : PresentWay::Gpu;
    }
    // Without this SDL backs a window's framebuffer, and its software renderer, with an
    // OpenGL texture: on a software rasteriser the slowest way of all.
    if (way != PresentWay::Gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return way;
}

}  // namespace platform::sdl
