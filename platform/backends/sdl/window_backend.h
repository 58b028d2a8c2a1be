// The window backend's parts: one SDL window, the way its picture is shown, its keyboard and
// controllers. window_backend.cpp makes and runs the window; window_drawing.cpp shows the picture.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/backends/scaler.h"
#include "platform/backends/sdl/controllers.h"
#include "platform/backends/sdl/key_translator.h"
#include "platform/backends/sdl/present_way.h"
#include "platform/backends/sdl/window_handover.h"
#include "platform/backends/sdl/window_layout.h"

namespace platform {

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
    std::string windowForChild(const std::string& token) override {
        return sdl::shareableWindowId(window_, token);
    }
    bool eventsWhileSuspended() const override { return true; }
    void childHasScreen(bool has) override;
    void childLeftFullscreen(bool fullscreen, EventSink& sink) override;
    bool drawsInParentWindow() const override { return adopted_; }
    bool fullscreen() const override;

private:
    [[noreturn]] void fail(const std::string& what);
    void release();
    sdl::WindowGeometry startGeometry(const BackendOptions& options) const;
    void createRenderer();
    void upload();
    SDL_Texture* prescaled(const sdl::Rect& dest);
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
    void noteWindowed();
    void toggleFullscreen(EventSink& sink);
    void setFullscreen(bool on);
    void reportScale(EventSink& sink);
    void dropTextures();
    void createWindow(const BackendOptions& options, const sdl::WindowGeometry& start);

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
    sdl::PresentWay way_ = sdl::PresentWay::Gpu;
    SharpScaler scaler_;
    int surfaceW_ = 0, surfaceH_ = 0;
    std::vector<std::uint32_t> frame_;
    SDL_Texture* frameTexture_ = nullptr;
    int frameW_ = 0, frameH_ = 0;
    Picture last_;                  // kept to show again after a reset or a child program
    sdl::WindowGeometry windowed_;  // the window's place when it is not fullscreen
    bool suspended_ = false;
    bool adopted_ = false;  // the parent program's window, drawn in while this program runs
    bool hidden_ = false;   // out of the way of a child program's own window
    bool goneReported_ = false;
    int shownScale_ = 0;  // the whole scale of the windowed size, as last reported
    sdl::KeyTranslator keys_;
    sdl::Controllers controllers_;
    std::vector<sdl::KeyAction> actions_;
};

}  // namespace platform
