#include "platform/backends/web/web_backend.h"

#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/backends/scaler.h"
#include "platform/backends/sdl/window_layout.h"
#include "platform/backends/web/web_gamepads.h"
#include "platform/backends/web/web_keys.h"
#include "platform/machine/key_names.h"

extern "C" {
int tavro_yield();
int tavro_wait(int ms);
int tavro_hidden();
void tavro_canvas_size(int* w, int* h);
void tavro_show(const std::uint8_t* pixels, int w, int h, int top, int bottom);
int tavro_take_event(void* out);
int tavro_read_pads(int* out, int most);
}

namespace platform::web {

namespace {

// The program hands the browser its turn at least this often while it computes, so the page
// stays alive and pictures reach the screen at the display's pace.
constexpr std::int64_t yieldEveryNs = 12'000'000;
constexpr int mostPads = 4;

// What tavro_take_event fills in.
struct PageEvent {
    std::int32_t kind;
    std::int32_t flags;
    char code[32];
    char key[24];
};
enum EventKind { None = 0, KeyDown = 1, NamedKey = 2, Fullscreen = 3, Shot = 4, Recording = 5 };

std::int64_t hostNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class PageBackend : public Backend {
public:
    explicit PageBackend(const BackendOptions& options) : pads_(options.controllerKeys) {}

    void present(const Picture& picture, const TextScreen&) override {
        int w = 0, h = 0;
        tavro_canvas_size(&w, &h);
        if (w <= 0 || h <= 0) return;
        const bool resized = w != width_ || h != height_;
        if (resized) {
            width_ = w;
            height_ = h;
            pixels_.assign(static_cast<std::size_t>(w) * h * 4, 0);
            // The border stays black: only the picture's place is drawn after this.
            for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 0xFF;
        }
        const sdl::Rect place = sdl::fitPicture(w, h, picture.width, picture.aspectHeight);
        if (place.w <= 0 || place.h <= 0) return;
        const std::size_t offset = (static_cast<std::size_t>(place.y) * w + place.x) * 4;
        const PixelLayout rgba{0, 8, 16, 0xFF000000u};
        const std::vector<RowSpan>& rows =
            scaler_.draw(picture, place.w, place.h, rgba, pixels_.data() + offset, w * 4, resized);
        if (rows.empty() && !resized) return;
        int top = resized ? 0 : place.y + rows.front().first;
        int bottom = resized ? h : place.y + rows.back().first + rows.back().count;
        tavro_show(pixels_.data(), w, h, top, bottom);
    }

    void pollEvents(EventSink& sink) override {
        giveTheBrowserItsTurn();
        deliver(sink);
    }

    void waitEvents(int timeoutMs, EventSink& sink) override {
        tavro_wait(timeoutMs > 0 ? timeoutMs : 0);
        lastYieldNs_ = hostNowNs();
        waitWhileHidden();
        deliver(sink);
    }

    // A short wait of the real clock: the browser has its turn for that long. One below a
    // millisecond still gives it its turn: it is how long the PC means to be away, not how
    // precisely.
    void sleep(std::int64_t ns) override {
        if (ns < 1'000'000)
            tavro_yield();
        else
            tavro_wait(static_cast<int>(ns / 1'000'000));
        lastYieldNs_ = hostNowNs();
    }

    bool interactive() const override { return true; }

private:
    void giveTheBrowserItsTurn() {
        const std::int64_t now = hostNowNs();
        if (now - lastYieldNs_ < yieldEveryNs && !tavro_hidden()) return;
        tavro_yield();
        waitWhileHidden();
        lastYieldNs_ = hostNowNs();
    }

    // A hidden page's machine stands still: the program waits here until it is shown again
    // (the real clock stops meanwhile too), and what is held on a pad is forgotten.
    void waitWhileHidden() {
        if (!tavro_hidden()) return;
        while (tavro_hidden()) tavro_wait(250);
        pads_.release();
    }

    void deliver(EventSink& sink) {
        PageEvent event{};
        while (tavro_take_event(&event) != None) {
            switch (event.kind) {
                case KeyDown:
                    deliverKey(event, sink);
                    break;
                case NamedKey:
                    if (auto key = keyFromName(event.code)) sink.keyPressed(*key);
                    break;
                case Fullscreen:
                    sink.fullscreenChosen(event.flags != 0);
                    break;
                case Shot:
                    sink.screenshotRequested();
                    break;
                case Recording:
                    sink.recordingToggled();
                    break;
            }
        }
        std::int32_t raw[mostPads * 27];
        const int count = tavro_read_pads(raw, mostPads);
        std::vector<PadState> pads(static_cast<std::size_t>(count));
        for (int p = 0; p < count; ++p) {
            const std::int32_t* at = raw + p * 27;
            pads[p].index = at[0];
            for (int b = 0; b < padButtons; ++b) pads[p].buttons[b] = at[1 + b] != 0;
            for (int t = 0; t < 2; ++t) pads[p].triggers[t] = at[1 + triggerButtons[t]];
            pads[p].x = at[25];
            pads[p].y = at[26];
        }
        padKeys_.clear();
        pads_.take(pads, static_cast<std::uint64_t>(hostNowNs() / 1'000'000), padKeys_);
        for (const PadKey& key : padKeys_) {
            if (key.repeat)
                sink.keyRepeated(key.key);
            else
                sink.keyPressed(key.key);
        }
    }

    void deliverKey(const PageEvent& event, EventSink& sink) {
        const KeyPress press{event.code,
                             event.key,
                             (event.flags & 1) != 0,
                             (event.flags & 2) != 0,
                             (event.flags & 4) != 0,
                             (event.flags & 16) != 0};
        const auto action = translateKey(press);
        if (!action) return;
        const bool repeat = (event.flags & 8) != 0;
        switch (action->kind) {
            case KeyAction::Kind::Key:
                if (repeat)
                    sink.keyRepeated(action->key);
                else
                    sink.keyPressed(action->key);
                break;
            case KeyAction::Kind::Screenshot:
                if (!repeat) sink.screenshotRequested();
                break;
            case KeyAction::Kind::ToggleRecording:
                if (!repeat) sink.recordingToggled();
                break;
            case KeyAction::Kind::ToggleFullscreen:
                break;  // the page switches fullscreen itself (a browser asks it of a key press)
        }
    }

    SharpScaler scaler_;
    std::vector<std::uint8_t> pixels_;
    int width_ = 0, height_ = 0;
    std::int64_t lastYieldNs_ = 0;
    Gamepads pads_;
    std::vector<PadKey> padKeys_;
};

}  // namespace

std::unique_ptr<Backend> makePageBackend(const BackendOptions& options) {
    return std::make_unique<PageBackend>(options);
}

}  // namespace platform::web

namespace platform {

// In the browser the window and the terminal are both the page.
std::unique_ptr<Backend> makeWindowBackend(const BackendOptions& options) {
    return web::makePageBackend(options);
}

std::unique_ptr<Backend> makeTerminalBackend(const BackendOptions& options) {
    return web::makePageBackend(options);
}

}  // namespace platform
