// How the window's pictures reach the display, chosen once per window: the cheapest way the
// display has. Where OpenGL is only rasterised in software, SDL's own renderers cost tens of
// milliseconds of processor a picture, so the picture is scaled on the processor and put
// straight into the window's framebuffer instead.
#pragma once

#include <SDL.h>

#include <string_view>

namespace platform::sdl {

enum class PresentWay {
    Surface,   // the scaled picture written into the window's framebuffer (SDL_GetWindowSurface)
    Software,  // the scaled picture in a texture at the output's size, through SDL's software
               // renderer
    Gpu,       // the picture as a texture, enlarged and smoothed by an accelerated renderer
};

// "surface", "software", "gpu" or "auto" (anything else); TAVRO_RENDERER in the environment.
PresentWay requestedPresentWay(std::string_view name);

// The way to show pictures in `window` (`requested`, or when `automatic` the GPU where the
// display's OpenGL is accelerated, else the window surface). Sets what SDL needs before the
// window's framebuffer or renderer is made, so call it first (for a window adopted from
// another program too).
PresentWay choosePresentWay(SDL_Window* window, PresentWay requested, bool automatic);

// The display's OpenGL renderer string ("" when there is none), from a hidden probe window.
std::string_view openGlRenderer();

const char* presentWayName(PresentWay way);

}  // namespace platform::sdl
