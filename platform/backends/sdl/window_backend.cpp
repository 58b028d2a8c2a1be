// The window: the PC's picture in an SDL window, and the keyboard.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/sdl/window_backend.h"

#include "image/png.h"
#include "platform/backends/backend.h"
#include "platform/backends/scaler.h"
#include "platform/backends/sdl/controllers.h"
#include "platform/backends/sdl/key_translator.h"
#include "platform/backends/sdl/present_way.h"
#include "platform/backends/sdl/window_handover.h"
#include "platform/backends/sdl/window_layout.h"
#include "platform/backends/sdl/x11_watch.h"
#include "platform/host/host.h"

namespace platform {
namespace {

using sdl::KeyAction;
using sdl::PresentWay;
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

}  // namespace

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
    // title; where that cannot be, it opens its own where the parent's is. A window its parent
    // did not mark for it (the root window, another program's) is never drawn in.
    if (!options.windowId.empty()) {
        window_ = sdl::adoptWindow(options.windowId, options.windowToken);
        if (!window_)
            warn("ignoring TAVRO_WINDOW_ID=" + options.windowId +
                 " (not the window of the program that started this one); opening a window of "
                 "its own");
    }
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
                // Also in the parent's window, which takes the state back (childLeftFullscreen).
                if (!suspended_) toggleFullscreen(sink);
                break;
        }
    }
}

bool WindowBackend::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

// While a child program has the window, its place and size are the child's: a child that made
// the shared window fullscreen leaves this program's record of the windowed place as it was.
void WindowBackend::noteWindowed() {
    if (fullscreen() || suspended_) return;
    SDL_GetWindowPosition(window_, &windowed_.rect.x, &windowed_.rect.y);
    SDL_GetWindowSize(window_, &windowed_.rect.w, &windowed_.rect.h);
}

void WindowBackend::toggleFullscreen(EventSink& sink) {
    noteWindowed();
    setFullscreen(!fullscreen());
    sink.fullscreenChosen(fullscreen());
}

void WindowBackend::setFullscreen(bool on) {
    if (on) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(SDL_DISABLE);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        // Not every desktop gives a window its old place back after fullscreen.
        SDL_SetWindowSize(window_, windowed_.rect.w, windowed_.rect.h);
        SDL_SetWindowPosition(window_, windowed_.rect.x, windowed_.rect.y);
        SDL_ShowCursor(SDL_ENABLE);
    }
    redraw();
}

// The child toggled the window this program shares with it; this program's record of the
// window follows, so the next Alt+Enter here goes the other way.
void WindowBackend::childLeftFullscreen(bool on, EventSink& sink) {
    if (suspended_ || on == fullscreen()) return;
    setFullscreen(on);
    sink.fullscreenChosen(on);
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

std::unique_ptr<Backend> makeWindowBackend(const BackendOptions& options) {
    return std::make_unique<WindowBackend>(options);
}

}  // namespace platform
