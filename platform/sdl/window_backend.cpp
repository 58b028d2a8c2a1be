// The window: the PC's picture in an SDL window, and the keyboard.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/host.h"
#include "platform/png.h"
#include "platform/scaler.h"
#include "platform/sdl/controllers.h"
#include "platform/sdl/key_translator.h"
#include "platform/sdl/present_way.h"
#include "platform/sdl/window_handover.h"
#include "platform/sdl/window_layout.h"
#include "platform/sdl/x11_watch.h"

namespace platform {
namespace {

using sdl::KeyAction;
using sdl::PresentWay;
using sdl::Rect;
using sdl::WindowGeometry;

constexpr int minimumWidth = 160;
constexpr int minimumHeight = 120;

// Without a display SDL falls back to drivers that draw where nobody sees it; such a window
// only counts when it was asked for by name (SDL_VIDEODRIVER).
bool drawsOffScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view name = driver ? driver : "";
    return !SDL_getenv("SDL_VIDEODRIVER") && (name == "offscreen" || name == "dummy");
}

bool hasValue(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value && *value;
}

bool startVideo() {
    // A busy display server can refuse a connection for a moment; when there is a display
    // to connect to, try a few more times before giving up.
    const bool displayNamed = hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY");
    for (int attempt = 0;; ++attempt) {
        // Without a display the video drivers SDL tries say so each in its own way (Wayland's
        // "XDG_RUNTIME_DIR is invalid..."); the program's one message says what to do.
        StderrMuted muted;
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        muted.restore();
        if (started) {
            if (!drawsOffScreen()) return true;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_ClearError();
        }
        if (!displayNamed || attempt == 3) return false;
        SDL_Delay(50 << attempt);
    }
}

// The game's icon (icon.png in the data tree): beside the program in a game folder, in the
// data folder when the program is installed. A missing icon leaves the window manager's default.
void setWindowIcon(SDL_Window* window) {
    const HostFolders folders = hostFolders();
    const std::string tree = folders.installed ? folders.dataFolder : folders.programFolder;
    Picture icon;
    if (!readPng(tree + "/icon.png", icon)) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.rgb.data(), icon.width, icon.height, 24, icon.width * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

class WindowBackend final : public Backend {
public:
    explicit WindowBackend(const BackendOptions& options);
    ~WindowBackend() override { release(); }
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    void present(const Picture& picture, const TextScreen& text) override;
    void pollEvents(EventSink& sink) override { pump(nullptr, sink); }
    void waitEvents(int timeoutMs, EventSink& sink) override;
    bool interactive() const override { return true; }
    std::int64_t refreshNs() const override { return refreshNs_; }
    void suspend() override;
    void resume() override;
    std::string geometry() const override;
    bool capture(Picture& shown) override;
    std::string windowForChild() const override { return sdl::shareableWindowId(window_); }
    bool eventsWhileSuspended() const override { return true; }
    void childHasScreen(bool has) override;
    bool drawsInParentWindow() const override { return adopted_; }

private:
    [[noreturn]] void fail(const std::string& what);
    void release();
    WindowGeometry startGeometry(const BackendOptions& options) const;
    void createRenderer();
    void upload();
    SDL_Texture* prescaled(const Rect& dest);
    void draw();
    void redraw();
    bool show(bool whole);
    bool drawSurface(bool whole);
    bool drawFrame(bool whole);
    bool captureSurface(Picture& shown);
    void pump(const SDL_Event* first, EventSink& sink);
    bool handle(const SDL_Event& event, EventSink& sink);
    bool handleWindowEvent(const SDL_WindowEvent& event);
    void deliver(EventSink& sink);
    bool fullscreen() const;
    void noteWindowed();
    void toggleFullscreen(EventSink& sink);
    void reportScale(EventSink& sink);
    void dropTextures();
    void createWindow(const BackendOptions& options, const WindowGeometry& start);

    std::string title_;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool renderTargets_ = false;
    int maxTextureW_ = 0;
    int maxTextureH_ = 0;
    std::int64_t refreshNs_ = 0;     // the display's period when presents wait for it
    SDL_Texture* source_ = nullptr;  // the picture as presented
    int sourceW_ = 0, sourceH_ = 0;
    SDL_Texture* scaled_ = nullptr;  // the picture enlarged by whole numbers
    int scaledW_ = 0, scaledH_ = 0;
    // The ways without a GPU: the picture scaled on the processor into the window surface, or
    // into frame_ and a texture of the output's size.
    PresentWay way_ = PresentWay::Gpu;
    SharpScaler scaler_;
    int surfaceW_ = 0, surfaceH_ = 0;
    std::vector<std::uint32_t> frame_;
    SDL_Texture* frameTexture_ = nullptr;
    int frameW_ = 0, frameH_ = 0;
    Picture last_;             // kept to show again after a reset or a child program
    WindowGeometry windowed_;  // the window's place when it is not fullscreen
    bool suspended_ = false;
    bool adopted_ = false;  // the parent program's window, drawn in while this program runs
    bool hidden_ = false;   // out of the way of a child program's own window
    bool goneReported_ = false;
    int shownScale_ = 0;  // the whole scale of the windowed size, as last reported
    sdl::KeyTranslator keys_;
    sdl::Controllers controllers_;
    std::vector<KeyAction> actions_;
};

WindowBackend::WindowBackend(const BackendOptions& options)
    : title_(options.title), controllers_(options.controllerKeys) {
    // Ctrl+C in the terminal should end the program at once rather than arrive as a close
    // request that a busy program might not look at.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    videoStarted_ = startVideo();
    if (!videoStarted_) {
        throw std::runtime_error(
            "no display to open a window on; set TAVRO_VIDEO=terminal to play in this terminal or "
            "TAVRO_VIDEO=headless with TAVRO_INPUT for a scripted run");
    }

    const WindowGeometry start = startGeometry(options);
    windowed_ = start;
    shownScale_ = sdl::scaleOfWindow(start.rect.w, start.rect.h);
    // A child program draws in its parent's window, which keeps its place, size, state and
    // title; where that cannot be, it opens its own where the parent's is.
    if (!options.windowId.empty()) window_ = sdl::adoptWindow(options.windowId);
    adopted_ = window_ != nullptr;
    if (!adopted_) createWindow(options, start);
    if (fullscreen()) SDL_ShowCursor(SDL_DISABLE);
    createRenderer();
    SDL_StartTextInput();
    controllers_.start();
    redraw();
    if (adopted_) sdl::listenToAdoptedWindow(window_);
}

void WindowBackend::createWindow(const BackendOptions& options, const WindowGeometry& start) {
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (start.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), start.rect.x, start.rect.y, start.rect.w,
                               start.rect.h, flags);
    if (!window_) fail("cannot create the window");
    SDL_SetWindowMinimumSize(window_, minimumWidth, minimumHeight);
    setWindowIcon(window_);
    if (!options.placement.empty() && !start.fullscreen) {
        // A window manager may have put the frame, not the inside, at the requested place;
        // moving it once more corrects for the frame, so the window covers its parent's.
        SDL_SetWindowPosition(window_, start.rect.x, start.rect.y);
    }
}

// The program that catches the error says it, once.
void WindowBackend::fail(const std::string& what) {
    const std::string error = SDL_GetError();
    const std::string message = error.empty() ? what : what + " (" + error + ")";
    release();
    throw std::runtime_error(message);
}

void WindowBackend::release() {
    controllers_.stop();
    if (window_ && (x11ConnectionLost() || x11WindowGone(window_))) {
        // What another program destroyed is left as it is (the program is ending): SDL would
        // hide it first and wait for the server to say it was unmapped, which never comes.
        source_ = scaled_ = frameTexture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        videoStarted_ = false;
        x11SettleGoneWindow();
    }
    dropTextures();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

void WindowBackend::dropTextures() {
    if (source_) SDL_DestroyTexture(source_);
    if (scaled_) SDL_DestroyTexture(scaled_);
    if (frameTexture_) SDL_DestroyTexture(frameTexture_);
    source_ = scaled_ = frameTexture_ = nullptr;
    sourceW_ = sourceH_ = scaledW_ = scaledH_ = frameW_ = frameH_ = 0;
    scaler_.invalidate();
}

WindowGeometry WindowBackend::startGeometry(const BackendOptions& options) const {
    if (!options.placement.empty()) {
        if (auto placed = sdl::parseGeometry(options.placement)) return *placed;
        warn("ignoring the window placement \"" + options.placement + "\" (want x,y,w,h,f)");
    }
    SDL_Rect desktop{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
    // The window never opens larger than the desktop can show.
    const int scale = options.scale > 0
                          ? std::min(options.scale, sdl::largestScale(desktop.w, desktop.h))
                          : sdl::defaultScale(desktop.w, desktop.h);
    // Centred on the first display; worked out here rather than left to SDL so that the
    // geometry handed to a child is a real place even when the window starts fullscreen.
    const int w = 320 * scale;
    const int h = 240 * scale;
    const int x = desktop.x + std::max(0, (desktop.w - w) / 2);
    const int y = desktop.y + std::max(0, (desktop.h - h) / 2);
    return {{x, y, w, h}, options.fullscreen};
}

// The refresh of the window's display when it says one, else 0.
std::int64_t displayRefreshNs(SDL_Window* window) {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return 1'000'000'000LL / mode.refresh_rate;
    return 0;
}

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

PixelLayout layoutOf(const SDL_PixelFormat& format) {
    return {format.Rshift, format.Gshift, format.Bshift, format.Amask};
}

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

void WindowBackend::waitEvents(int timeoutMs, EventSink& sink) {
    SDL_Event event;
    if (timeoutMs > 0 && SDL_WaitEventTimeout(&event, timeoutMs)) {
        pump(&event, sink);
    } else {
        pump(nullptr, sink);
    }
}

void WindowBackend::pump(const SDL_Event* first, EventSink& sink) {
    bool closed = false;
    auto take = [&](const SDL_Event& event) {
        if (handle(event, sink) && !closed) {
            closed = true;  // SDL reports a closed window twice: as the window's and as quit
            sink.closeRequested();
        }
    };
    if (first) take(*first);
    SDL_Event event;
    while (SDL_PollEvent(&event)) take(event);
    if (!closed && !goneReported_ && x11WindowGone(window_)) {
        // Destroyed by another program: as if it had been closed, once.
        goneReported_ = closed = true;
        sink.closeRequested();
    }
    keys_.finish(actions_);
    if (!suspended_) controllers_.repeat(SDL_GetTicks64(), actions_);
    deliver(sink);
    reportScale(sink);
}

// A window resized by the user to another whole scale is that scale from now on.
void WindowBackend::reportScale(EventSink& sink) {
    if (suspended_ || fullscreen()) return;
    const int scale = sdl::scaleOfWindow(windowed_.rect.w, windowed_.rect.h);
    if (scale == shownScale_) return;
    shownScale_ = scale;
    sink.scaleChosen(scale);
}

// Returns true when the event asks to close the window (the caller reports that once).
bool WindowBackend::handle(const SDL_Event& event, EventSink& sink) {
    switch (event.type) {
        case SDL_QUIT:
            return true;
        case SDL_SYSWMEVENT:
            noteX11Event(event.syswm.msg);
            return false;
        case SDL_WINDOWEVENT:
            return event.window.windowID == SDL_GetWindowID(window_) &&
                   handleWindowEvent(event.window);
        case SDL_RENDER_DEVICE_RESET:
            dropTextures();
            if (way_ == PresentWay::Gpu) upload();
            if (!suspended_) redraw();
            return false;
        case SDL_RENDER_TARGETS_RESET:
            if (!suspended_) redraw();
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            // While a child program runs, what is typed here goes on to it (the sink passes
            // it on until the child has the keyboard itself).
            keys_.take(event, actions_);
            deliver(sink);
            return false;
        default:
            if (sdl::Controllers::wants(event.type)) {
                controllers_.take(event, SDL_GetTicks64(), suspended_ ? nullptr : &actions_);
                deliver(sink);
            }
            return false;
    }
}

bool WindowBackend::handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return true;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            noteWindowed();
            if (!suspended_) redraw();
            return false;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
            if (!suspended_) redraw();
            return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // SDL lets go of the keys then; what a controller holds stops repeating too.
            controllers_.release();
            return false;
        default:
            return false;
    }
}

void WindowBackend::deliver(EventSink& sink) {
    if (actions_.empty()) return;
    // The sink may end the program from inside a call; take the list out first.
    std::vector<KeyAction> actions;
    actions.swap(actions_);
    for (const KeyAction& action : actions) {
        switch (action.kind) {
            case KeyAction::Kind::Key:
                if (action.repeat)
                    sink.keyRepeated(action.key);
                else
                    sink.keyPressed(action.key);
                break;
            case KeyAction::Kind::Screenshot:
                sink.screenshotRequested();
                break;
            case KeyAction::Kind::ToggleRecording:
                sink.recordingToggled();
                break;
            case KeyAction::Kind::ToggleFullscreen:
                // The parent's window keeps the state its owner gave it.
                if (!adopted_ && !suspended_) toggleFullscreen(sink);
                break;
        }
    }
}

bool WindowBackend::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowBackend::noteWindowed() {
    if (fullscreen()) return;
    SDL_GetWindowPosition(window_, &windowed_.rect.x, &windowed_.rect.y);
    SDL_GetWindowSize(window_, &windowed_.rect.w, &windowed_.rect.h);
}

void WindowBackend::toggleFullscreen(EventSink& sink) {
    if (fullscreen()) {
        SDL_SetWindowFullscreen(window_, 0);
        // Not every desktop gives a window its old place back after fullscreen.
        SDL_SetWindowSize(window_, windowed_.rect.w, windowed_.rect.h);
        SDL_SetWindowPosition(window_, windowed_.rect.x, windowed_.rect.y);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        noteWindowed();
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(SDL_DISABLE);
    }
    redraw();
    sink.fullscreenChosen(fullscreen());
}

std::string WindowBackend::geometry() const {
    WindowGeometry g = windowed_;
    g.fullscreen = fullscreen();
    if (!g.fullscreen) {
        SDL_GetWindowPosition(window_, &g.rect.x, &g.rect.y);
        SDL_GetWindowSize(window_, &g.rect.w, &g.rect.h);
    }
    return sdl::formatGeometry(g);
}

// The window stays on screen while a child program runs: the child draws in it, or opens its
// own over it and says so (childHasScreen) before this one goes, and again before its own goes,
// so this one is back first.
void WindowBackend::suspend() {
    if (suspended_) return;
    noteWindowed();
    suspended_ = true;
    controllers_.release();
}

void WindowBackend::childHasScreen(bool has) {
    if (!suspended_ || hidden_ == has) return;
    hidden_ = has;
    if (has) {
        SDL_HideWindow(window_);
        return;
    }
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    redraw();
}

void WindowBackend::resume() {
    if (!suspended_) return;
    suspended_ = false;
    if (hidden_) {
        hidden_ = false;
        // Destroyed while hidden, it would never be mapped again, and SDL waits for that.
        if (!x11WindowStillThere(window_)) return;
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }
    // Keys typed while the window was away were meant for the child program.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    SDL_FlushEvents(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONUP);
    keys_.reset();
    controllers_.release();
    redraw();
}

}  // namespace

std::unique_ptr<Backend> makeWindowBackend(const BackendOptions& options) {
    return std::make_unique<WindowBackend>(options);
}

}  // namespace platform
