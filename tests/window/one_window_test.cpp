// A program in a window and the player it starts through the command interpreter share one
// window (run under xvfb-run -a): the player draws in it, its place and size stay, and at no
// moment is there a second window or none at all; what is typed in it goes to the player. A
// watcher on its own display connection looks at the screen's top-level windows all the while.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../support/test_pc.h"
#include "flic/flic.h"
#include "platform/pc/pc.h"
// Last: Xlib's macros (None, Bool) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

const std::string gameFolder = TAVRO_GAME_DIR;

// Frames of one colour each (entry i + 1 at full red, green or blue in turn).
std::vector<std::uint8_t> animation(int frames) {
    std::vector<flic::Frame> all(frames);
    for (int i = 0; i < frames; ++i) {
        all[i].pixels.assign(flic::pictureSize, static_cast<std::uint8_t>(i % 3 + 1));
        all[i].palette.fill(0);
        all[i].palette[3 * 1 + 0] = 63;
        all[i].palette[3 * 2 + 1] = 63;
        all[i].palette[3 * 3 + 2] = 63;
    }
    return flic::encode(all, flic::Format::Flc, 100);
}

struct Seen {
    int fewestWindows = 1 << 30;
    int mostWindows = 0;
    std::set<Window> windows;
    std::set<std::string> geometries;
    std::set<unsigned long> centreColours;
    long looks = 0;
};

// The viewable top-level windows, their geometry, and the colour at the centre of the first.
void look(Display* display, Seen& seen) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return;
    int viewable = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        ++viewable;
        seen.windows.insert(children[i]);
        seen.geometries.insert(std::to_string(a.x) + "," + std::to_string(a.y) + "," +
                               std::to_string(a.width) + "x" + std::to_string(a.height));
        XImage* image =
            XGetImage(display, children[i], a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (image) {
            seen.centreColours.insert(XGetPixel(image, 0, 0) & 0xFFFFFF);
            XDestroyImage(image);
        }
    }
    if (children) XFree(children);
    seen.fewestWindows = std::min(seen.fewestWindows, viewable);
    seen.mostWindows = std::max(seen.mostWindows, viewable);
    ++seen.looks;
}

// A window may go between two calls.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// A program in a window on the real clock, working in `folder`, whose children are the built
// programs; its screen is in mode 13h.
std::unique_ptr<platform::Pc> parentInAWindow(const std::string& folder) {
    platform::PcOptions options = testing_pc::headlessOptions();
    options.video = platform::VideoKind::Window;
    options.clock = platform::ClockKind::Real;
    options.scale = 1;
    options.programFolder = gameFolder;
    auto pc = std::make_unique<platform::Pc>(options);
    pc->dos().setEnviron("TAVRO_AUDIO", "none");
    pc->dos().setEnviron("TAVRO_CLOCK", "real");
    pc->dos().setEnviron("TAVRO_VIDEO", "window");
    pc->dos().chdir(folder);
    pc->video().setMode(0x13);
    return pc;
}

}  // namespace

TEST(OneWindow, ThePlayerDrawsInTheWindowOfTheProgramThatStartedIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (!std::filesystem::exists(gameFolder + "/play")) GTEST_SKIP() << "play is not built";
    testing_pc::ScratchFolder scratch;
    const auto bytes = animation(6);
    scratch.write("anim.flc", std::string(bytes.begin(), bytes.end()));

    const auto program = parentInAWindow(scratch.str());
    platform::Pc& pc = *program;
    pc.presentNow();
    pc.clock().wait(300'000'000);  // the window is up and shown

    XSetErrorHandler(ignoreErrors);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Seen before, during;
    look(display, before);
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        while (watching) look(display, during);
    });
    testing::internal::CaptureStdout();
    const int status = pc.dos().shell("play anim -m1 -t200 -d");
    testing::internal::GetCapturedStdout();
    pc.clock().wait(100'000'000);
    watching = false;
    watcher.join();
    Seen after;
    look(display, after);
    XCloseDisplay(display);

    EXPECT_EQ(status, 0);
    ASSERT_EQ(before.mostWindows, 1);
    EXPECT_GT(during.looks, 50);
    EXPECT_EQ(during.fewestWindows, 1) << "never a moment without the window";
    EXPECT_EQ(during.mostWindows, 1) << "never a second window";
    EXPECT_EQ(during.windows, before.windows);
    EXPECT_EQ(after.windows, before.windows);
    EXPECT_EQ(during.geometries, before.geometries);
    // The player's red, green and blue frames showed in it.
    for (unsigned long colour : {0xFF0000ul, 0x00FF00ul, 0x0000FFul})
        EXPECT_TRUE(during.centreColours.count(colour))
            << std::hex << colour << " not seen in " << during.looks << " looks";
}

// A key typed in the shared window while the player plays reaches the player: Esc ends it.
TEST(OneWindow, AKeyTypedInTheWindowReachesThePlayer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (!std::filesystem::exists(gameFolder + "/play")) GTEST_SKIP() << "play is not built";
    testing_pc::ScratchFolder scratch;
    const auto bytes = animation(30);
    scratch.write("anim.flc", std::string(bytes.begin(), bytes.end()));
    const auto program = parentInAWindow(scratch.str());
    platform::Pc& pc = *program;
    pc.clock().wait(300'000'000);

    XSetErrorHandler(ignoreErrors);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, window = 0;
    unsigned count = 0;
    XQueryTree(display, root, &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
            window = children[i];
    }
    if (children) XFree(children);
    ASSERT_NE(window, 0u);
    std::thread typist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        XKeyEvent key{};
        key.display = display;
        key.window = window;
        key.root = DefaultRootWindow(display);
        key.same_screen = True;
        key.keycode = XKeysymToKeycode(display, XK_Escape);
        for (int type : {KeyPress, KeyRelease}) {
            key.type = type;
            key.time = CurrentTime;
            XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                       reinterpret_cast<XEvent*>(&key));
        }
        XFlush(display);
    });
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    const int status = pc.dos().shell("play anim -m1 -t200 -d");  // 30 frames: about 6 s
    testing::internal::GetCapturedStdout();
    const auto took = std::chrono::steady_clock::now() - start;
    typist.join();
    XCloseDisplay(display);
    EXPECT_EQ(status, 0);
    EXPECT_LT(took, std::chrono::milliseconds(3000)) << "the Esc ended the animation";
    EXPECT_FALSE(pc.keyboard().poll()) << "and was the player's alone";
}

// A window id the player cannot use (here one that names no window) leaves it its own window.
TEST(OneWindow, AnUnusableWindowGivesThePlayerItsOwn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (!std::filesystem::exists(gameFolder + "/play")) GTEST_SKIP() << "play is not built";
    testing_pc::ScratchFolder scratch;
    const auto bytes = animation(3);
    scratch.write("anim.flc", std::string(bytes.begin(), bytes.end()));
    for (const char* id : {"12345", "x11", "99999999999999999999"}) {
        const auto result = testing_pc::runCommand(
            scratch, "cd '" + scratch.str() + "' && TAVRO_WINDOW_ID=" + id +
                         " TAVRO_VIDEO=window TAVRO_CLOCK=virtual TAVRO_AUDIO=none '" + gameFolder +
                         "/play' anim -m1 -t10");
        EXPECT_EQ(result.status, 0) << id << ": " << result.err;
        EXPECT_EQ(result.err, "") << id;
    }
}
