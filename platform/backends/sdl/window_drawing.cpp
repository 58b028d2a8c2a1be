// Showing the window's picture: by the GPU as a texture, or scaled on the processor into the
// window surface or into a texture of the output's size (present_way.h says which).
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/backends/scaler.h"
#include "platform/backends/sdl/window_backend.h"
#include "platform/backends/sdl/x11_watch.h"

namespace platform {

using sdl::PresentWay;
using sdl::Rect;

namespace {

// The refresh of the window's display when it says one, else 0.
std::int64_t displayRefreshNs(SDL_Window* window) {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return 1'000'000'000LL / mode.refresh_rate;
    return 0;
}

}  // namespace

void WindowBackend::createRenderer() {
    const char* requested = SDL_getenv("TAVRO_RENDERER");
    const std::string_view name = requested ? requested : "";
    const bool automatic = name != "surface" && name != "software" && name != "gpu";
    way_ = sdl::choosePresentWay(window_, sdl::requestedPresentWay(name), automatic);
    if (way_ == PresentWay::Surface) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface && surface->format->BytesPerPixel == 4) {
            // Nothing waits for the display here: pictures go at most at its refresh.
            refreshNs_ = displayRefreshNs(window_);
            watchX11Window(window_);
            return;
        }
        way_ = PresentWay::Software;  // a framebuffer of another depth: SDL converts
    }
    // Vsync where the host has it; a virtual display may have neither vsync nor a GPU.
    const Uint32 attempts[] = {
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE,
        SDL_RENDERER_ACCELERATED,
        SDL_RENDERER_SOFTWARE,
    };
    for (Uint32 flags : attempts) {
        if (way_ == PresentWay::Software && flags != SDL_RENDERER_SOFTWARE) continue;
        renderer_ = SDL_CreateRenderer(window_, -1, flags);
        if (renderer_) break;
    }
    if (!renderer_) fail("cannot draw in the window");
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        if (info.flags & SDL_RENDERER_SOFTWARE) way_ = PresentWay::Software;
        renderTargets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        maxTextureW_ = info.max_texture_width;
        maxTextureH_ = info.max_texture_height;
        if (info.flags & SDL_RENDERER_PRESENTVSYNC) refreshNs_ = displayRefreshNs(window_);
    }
    // After the renderer: an OpenGL one may have made the window anew.
    watchX11Window(window_);
}

void WindowBackend::present(const Picture& picture, const TextScreen&) {
    const auto size = static_cast<std::size_t>(picture.width) * picture.height * 3;
    if (picture.width <= 0 || picture.height <= 0 || picture.rgb.size() < size) return;
    last_ = picture;
    if (way_ == PresentWay::Gpu) upload();
    if (!suspended_) show(false);
}

void WindowBackend::upload() {
    if (last_.width <= 0) return;
    if (!source_ || sourceW_ != last_.width || sourceH_ != last_.height) {
        if (source_) SDL_DestroyTexture(source_);
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                    last_.width, last_.height);
        if (!source_) {
            sourceW_ = sourceH_ = 0;
            return;
        }
        sourceW_ = last_.width;
        sourceH_ = last_.height;
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    }
    SDL_UpdateTexture(source_, nullptr, last_.rgb.data(), last_.width * 3);
}

// Sharp scaling: a whole-number nearest-neighbour enlargement to just beyond the 4:3
// rectangle, so pixels keep their edges, then a smooth reduction to the rectangle, so rows
// come out evenly tall (2.4 rows each at 2x, not alternately 2 and 3).
SDL_Texture* WindowBackend::prescaled(const Rect& dest) {
    if (renderTargets_) {
        const sdl::Factors f =
            sdl::prescaleFactors(dest, sourceW_, sourceH_, maxTextureW_, maxTextureH_);
        const int w = sourceW_ * f.x;
        const int h = sourceH_ * f.y;
        if (!scaled_ || scaledW_ != w || scaledH_ != h) {
            if (scaled_) SDL_DestroyTexture(scaled_);
            scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, w, h);
            scaledW_ = w;
            scaledH_ = h;
            if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
        }
        if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
            SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            return scaled_;
        }
        renderTargets_ = false;  // this renderer cannot draw into textures after all
    }
    const bool whole = dest.w % sourceW_ == 0 && dest.h % sourceH_ == 0;
    SDL_SetTextureScaleMode(source_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return source_;
}

void WindowBackend::draw() {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const int aspectHeight = last_.aspectHeight > 0 ? last_.aspectHeight : last_.height;
    const Rect dest = sdl::fitPicture(outW, outH, last_.width, aspectHeight);
    SDL_Texture* shown = source_ && dest.w > 0 && dest.h > 0 ? prescaled(dest) : nullptr;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (!shown) return;
    const SDL_Rect to{dest.x, dest.y, dest.w, dest.h};
    SDL_RenderCopy(renderer_, shown, nullptr, &to);
}

void WindowBackend::redraw() {
    show(true);
}

// Puts the picture on the display: all of it when `whole` (the window's contents are unknown),
// else what changed since the last time. False when nothing could be drawn.
bool WindowBackend::show(bool whole) {
    // A window another program destroyed shows nothing more. OpenGL asks the server first (a
    // round trip): Mesa's software rasterizer, drawing into a window that is gone, can crash in
    // its own threads.
    if (x11WindowGone(window_)) return false;
    if (way_ == PresentWay::Gpu && !x11WindowStillThere(window_)) return false;
    switch (way_) {
        case PresentWay::Surface:
            return drawSurface(whole);
        case PresentWay::Software:
            if (!drawFrame(whole) && !whole) return false;
            break;
        case PresentWay::Gpu:
            draw();
            break;
    }
    SDL_RenderPresent(renderer_);
    return true;
}

namespace {
PixelLayout layoutOf(const SDL_PixelFormat& format) {
    return {format.Rshift, format.Gshift, format.Bshift, format.Amask};
}
}  // namespace

bool WindowBackend::drawSurface(bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    if (surface->w != surfaceW_ || surface->h != surfaceH_) {
        surfaceW_ = surface->w;
        surfaceH_ = surface->h;
        whole = true;
    }
    const int aspectHeight = last_.aspectHeight > 0 ? last_.aspectHeight : last_.height;
    const Rect dest = sdl::fitPicture(surface->w, surface->h, last_.width, aspectHeight);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(dest.y) * surface->pitch + dest.x * 4;
    const std::vector<RowSpan>& spans = scaler_.draw(
        last_, dest.w, dest.h, layoutOf(*surface->format), origin, surface->pitch, whole);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) return SDL_UpdateWindowSurface(window_) == 0;
    if (spans.empty()) return false;
    std::vector<SDL_Rect> rects;
    rects.reserve(spans.size());
    for (const RowSpan& span : spans)
        rects.push_back({dest.x, dest.y + span.first, dest.w, span.count});
    return SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) == 0;
}

// The software renderer: the picture scaled into frame_, the rows that changed uploaded to a
// texture of the output's size, and that copied one to one. False when nothing changed.
bool WindowBackend::drawFrame(bool whole) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const int aspectHeight = last_.aspectHeight > 0 ? last_.aspectHeight : last_.height;
    const Rect dest = sdl::fitPicture(outW, outH, last_.width, aspectHeight);
    bool changed = false;
    if (dest.w > 0 && dest.h > 0 && last_.width > 0) {
        if (!frameTexture_ || frameW_ != dest.w || frameH_ != dest.h) {
            if (frameTexture_) SDL_DestroyTexture(frameTexture_);
            frameTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_STREAMING, dest.w, dest.h);
            frameW_ = frameTexture_ ? dest.w : 0;
            frameH_ = frameTexture_ ? dest.h : 0;
            frame_.assign(static_cast<std::size_t>(frameW_) * frameH_, 0);
            scaler_.invalidate();
        }
        if (frameTexture_) {
            const int pitch = frameW_ * 4;
            auto* pixels = reinterpret_cast<std::uint8_t*>(frame_.data());
            for (const RowSpan& span : scaler_.draw(last_, frameW_, frameH_, {16, 8, 0, 0xFF000000},
                                                    pixels, pitch, false)) {
                const SDL_Rect rows{0, span.first, frameW_, span.count};
                SDL_UpdateTexture(frameTexture_, &rows, pixels + span.first * pitch, pitch);
                changed = true;
            }
        }
    }
    if (!changed && !whole) return false;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (frameTexture_) {
        const SDL_Rect to{dest.x, dest.y, dest.w, dest.h};
        SDL_RenderCopy(renderer_, frameTexture_, nullptr, &to);
    }
    return true;
}

// What the window surface shows, as RGB.
bool WindowBackend::captureSurface(Picture& shown) {
    if (!drawSurface(true)) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return false;
    shown.width = surface->w;
    shown.height = surface->h;
    shown.aspectHeight = surface->h;
    shown.rgb.assign(static_cast<std::size_t>(surface->w) * surface->h * 3, 0);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const bool ok = SDL_ConvertPixels(surface->w, surface->h, surface->format->format,
                                      surface->pixels, surface->pitch, SDL_PIXELFORMAT_RGB24,
                                      shown.rgb.data(), surface->w * 3) == 0;
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return ok;
}

bool WindowBackend::capture(Picture& shown) {
    if (way_ == PresentWay::Surface) return captureSurface(shown);
    if (way_ == PresentWay::Software) {
        drawFrame(true);
    } else {
        draw();
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    shown.width = w;
    shown.height = h;
    shown.aspectHeight = h;
    shown.rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
    const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24,
                                         shown.rgb.data(), w * 3) == 0;
    SDL_RenderPresent(renderer_);
    return ok;
}

}  // namespace platform
