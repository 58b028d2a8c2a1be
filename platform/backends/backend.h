// The boundary between the PC and the host: where the picture goes and where keys come from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/bios_key.h"
#include "platform/machine/controller_map.h"
#include "platform/machine/scan_out.h"

namespace platform {

// What a backend reports to the PC while it pumps host events.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void keyPressed(BiosKey key) = 0;
    // A press made by holding a key down (the keyboard's auto-repeat). The PC drops it when the
    // BIOS buffer is full, as the keyboard interrupt did, so a held key does not pile up.
    virtual void keyRepeated(BiosKey key) { keyPressed(key); }
    virtual void closeRequested() = 0;       // the window was closed
    virtual void screenshotRequested() = 0;  // the user asked for a screenshot (F12)
    virtual void recordingToggled() {}       // the user started or stopped a recording (F11)
    // The user toggled fullscreen, or resized the window to another whole scale of 320x240.
    virtual void fullscreenChosen(bool fullscreen) {}
    virtual void scaleChosen(int scale) {}
};

class Backend {
public:
    virtual ~Backend() = default;
    // Shows the current screen. Backends that draw pixels use `picture`; the terminal uses
    // `text` when the screen is in a text mode (text.cells is null in graphics modes).
    virtual void present(const Picture& picture, const TextScreen& text) = 0;
    // Delivers pending host events without waiting.
    virtual void pollEvents(EventSink& sink) = 0;
    // Waits up to `timeoutMs` for a host event and delivers it (and any others pending).
    virtual void waitEvents(int timeoutMs, EventSink& sink) = 0;
    // Lets `ns` of host time pass without looking at events (a short wait of the real clock).
    // With waitEvents the only places the PC sleeps on the host: a backend that must hand
    // the host its turn (a browser's) yields in both.
    virtual void sleep(std::int64_t ns);
    // Whether the user can ever press a key here (false for the headless backend).
    virtual bool interactive() const = 0;
    // The display's refresh period when a present waits for it (vsync), or 0 when unknown.
    virtual std::int64_t refreshNs() const { return 0; }
    // Around a child program: give up the screen and keyboard, and take them back after.
    virtual void suspend() {}
    virtual void resume() {}
    // Window geometry to hand to a child program so its window takes this one's place
    // ("x,y,w,h,fullscreen"), or "" when there is no window.
    virtual std::string geometry() const { return ""; }
    // Reads back what the screen shows now, at the host's resolution (border included);
    // false when this backend shows no pixels.
    virtual bool capture(Picture& shown) { return false; }
    // One window for programs that start one another. The parent's side: the window a child
    // may draw in, marked with `token` for that child alone (an X window id, "" when the display
    // cannot share one); whether its events are still fetched while a child runs (so closing it
    // is noticed); that the child shows the screen in a window of its own, so this one can go
    // out of the way, or is about to close that window, so this one must be back first; and,
    // after a child that drew in this window, the fullscreen state it left, which this window
    // keeps (and reports to `sink`, as a choice of the user's).
    virtual std::string windowForChild(const std::string& token) { return ""; }
    virtual bool eventsWhileSuspended() const { return false; }
    virtual void childHasScreen(bool has) {}
    virtual void childLeftFullscreen(bool fullscreen, EventSink& sink) {}
    // The child's side: whether it draws in its parent's window, and whether that is fullscreen.
    virtual bool drawsInParentWindow() const { return false; }
    virtual bool fullscreen() const { return false; }
};

struct BackendOptions {
    std::string title;
    int scale = 0;  // 0: choose from the desktop size
    bool fullscreen = false;
    std::string placement;         // TAVRO_WINDOW of a parent program, "" when none
    std::string screenshotPrefix;  // file name prefix of F12 screenshots, e.g. "tavro"
    std::string windowId;          // TAVRO_WINDOW_ID of a parent program, "" when none
    std::string windowToken;       // what that window carries when the parent made it for us
    // The keys a game controller's buttons give (the window's; other backends take none).
    ControllerKeys controllerKeys = defaultControllerKeys("");
};

std::unique_ptr<Backend> makeHeadlessBackend();
std::unique_ptr<Backend> makeWindowBackend(const BackendOptions& options);
std::unique_ptr<Backend> makeTerminalBackend(const BackendOptions& options);

}  // namespace platform
