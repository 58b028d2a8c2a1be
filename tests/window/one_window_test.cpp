// A program in a window and the player it starts through the command interpreter share one
// window: the player draws in it, its place and size stay, and at no moment is there a second
// window or none at all; what is typed in it goes to the player. A watcher on its own display
// connection looks at the screen's top-level windows all the while, on a display of the test's
// own, so that other tests' windows are not counted. Nothing here waits on host time: the
// watcher types the key that takes the player on once it has seen what it waits for.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../support/own_display.h"
#include "../support/test_pc.h"
#include "flic/flic.h"
#include "platform/pc/pc.h"
// Last: Xlib's macros (None, Bool) would clash with the names above.
#include "x_screen.h"

namespace {

const std::string gameFolder = TAVRO_GAME_DIR;

constexpr unsigned long black = 0x000000, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;

// A black first frame, then `frames` frames of one colour each: entries 1, 2 and 3 (full red,
// green and blue) in turn.
std::vector<std::uint8_t> animation(int frames) {
    std::vector<flic::Frame> all(frames + 1);
    for (int i = 0; i <= frames; ++i) {
        all[i].pixels.assign(flic::pictureSize,
                             static_cast<std::uint8_t>(i == 0 ? 0 : (i - 1) % 3 + 1));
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
    std::vector<unsigned long> centreColours;  // each change of the first window's centre
    long looks = 0;
};

// The viewable top-level windows, their geometry, and the colour at the centre of the first.
void look(Display* display, Seen& seen) {
    const std::vector<Window> windows = x_screen::viewableTopWindows(display);
    for (const Window window : windows) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, window, &a)) continue;
        seen.windows.insert(window);
        seen.geometries.insert(std::to_string(a.x) + "," + std::to_string(a.y) + "," +
                               std::to_string(a.width) + "x" + std::to_string(a.height));
        if (window != windows.front()) continue;
        XImage* image =
            XGetImage(display, window, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (image) {
            const unsigned long colour = XGetPixel(image, 0, 0) & 0xFFFFFF;
            if (seen.centreColours.empty() || seen.centreColours.back() != colour)
                seen.centreColours.push_back(colour);
            XDestroyImage(image);
        }
    }
    const int viewable = static_cast<int>(windows.size());
    seen.fewestWindows = std::min(seen.fewestWindows, viewable);
    seen.mostWindows = std::max(seen.mostWindows, viewable);
    ++seen.looks;
}

// A program in a window on the real clock, working in `folder`, whose children are the built
// programs; its screen is in mode 13h and shown. Its window's choices go to `settingsPath`.
std::unique_ptr<platform::Pc> parentInAWindow(const std::string& folder,
                                              const std::string& settingsPath = "") {
    platform::PcOptions options = testing_pc::headlessOptions();
    options.video = platform::VideoKind::Window;
    options.clock = platform::ClockKind::Real;
    options.scale = 1;
    options.programFolder = gameFolder;
    options.settingsPath = settingsPath;
    auto pc = std::make_unique<platform::Pc>(options);
    pc->dos().setEnviron("TAVRO_AUDIO", "none");
    pc->dos().setEnviron("TAVRO_CLOCK", "real");
    pc->dos().setEnviron("TAVRO_VIDEO", "window");
    pc->dos().chdir(folder);
    pc->video().setMode(0x13);
    pc->presentNow();
    return pc;
}

// The parent's window once the server shows it: the one viewable top-level window there is
// (0 when it does not come up within a minute of machine time, which only a hang would take).
Window shownWindow(platform::Pc& pc, Display* display, Seen& seen) {
    for (int wait = 0; wait < 6000; ++wait) {
        seen = Seen{};
        look(display, seen);
        if (seen.mostWindows > 0) return *seen.windows.begin();
        pc.clock().wait(10'000'000);
    }
    return 0;
}

// Waits until a frame of the animation shows (the player is playing and reads the window's
// keys); false when `playing` ended first.
bool playerShowsAFrame(Display* display, const std::atomic<bool>& playing) {
    Seen seen;
    while (playing) {
        look(display, seen);
        const unsigned long now = seen.centreColours.empty() ? black : seen.centreColours.back();
        if (now == red || now == green || now == blue) return true;
    }
    return false;
}

class OneWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(gameFolder + "/play")) GTEST_SKIP() << "play is not built";
        if (testing_pc::ownDisplayName().empty()) GTEST_SKIP() << testing_pc::noOwnDisplay;
        XSetErrorHandler(x_screen::ignoreErrors);
    }
};

}  // namespace

// The player pauses after every frame (-p); the watcher types Space each time it has seen the
// next colour, so it sees every frame however slow the machine.
TEST_F(OneWindow, ThePlayerDrawsInTheWindowOfTheProgramThatStartedIt) {
    testing_pc::ScratchFolder scratch;
    const auto bytes = animation(3);
    scratch.write("anim.flc", std::string(bytes.begin(), bytes.end()));

    const auto program = parentInAWindow(scratch.str());
    platform::Pc& pc = *program;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Seen before, during;
    const Window window = shownWindow(pc, display, before);
    ASSERT_NE(window, 0u);
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        // Red, green, blue, and the ring frame back to the black first frame.
        const unsigned long order[] = {red, green, blue, black};
        std::size_t next = 0;
        while (watching) {
            look(display, during);
            if (next < std::size(order) && !during.centreColours.empty() &&
                during.centreColours.back() == order[next]) {
                ++next;
                x_screen::typeInto(display, window, XK_space);
            }
        }
    });
    testing::internal::CaptureStdout();
    const int status = pc.dos().shell("play anim -m1 -t0 -p -d");
    testing::internal::GetCapturedStdout();
    pc.clock().wait(100'000'000);
    watching = false;
    watcher.join();
    Seen after;
    look(display, after);
    XCloseDisplay(display);

    EXPECT_EQ(status, 0);
    ASSERT_EQ(before.mostWindows, 1);
    EXPECT_EQ(during.fewestWindows, 1) << "never a moment without the window";
    EXPECT_EQ(during.mostWindows, 1) << "never a second window";
    EXPECT_EQ(during.windows, before.windows);
    EXPECT_EQ(after.windows, before.windows);
    EXPECT_EQ(during.geometries, before.geometries);
    // The player's red, green and blue frames showed in it, in their order.
    std::vector<unsigned long> frames;
    for (unsigned long colour : during.centreColours)
        if (colour != black) frames.push_back(colour);
    EXPECT_EQ(frames, (std::vector<unsigned long>{red, green, blue})) << during.looks << " looks";
}

// Keys typed in the shared window while the player plays reach the player: Esc ends an
// animation that would play for ever, and the parent gets no key. Alt+Enter there makes the
// shared window fullscreen, and the program that started the player keeps it so and says so in
// its settings file. (The test's display has no window manager: what changes is each
// program's record of the window.)
TEST_F(OneWindow, KeysTypedInTheWindowReachThePlayer) {
    struct Case {
        const char* name;
        bool altEnter;
    };
    for (const Case& c : {Case{"Esc", false}, Case{"Alt+Enter, then Esc", true}}) {
        SCOPED_TRACE(c.name);
        testing_pc::ScratchFolder scratch;
        const auto bytes = animation(3);
        scratch.write("anim.flc", std::string(bytes.begin(), bytes.end()));
        const auto program = parentInAWindow(scratch.str(), scratch.file("settings.ini"));
        platform::Pc& pc = *program;

        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        Seen before;
        const Window window = shownWindow(pc, display, before);
        ASSERT_NE(window, 0u);
        const std::string windowed = pc.backend().geometry();
        ASSERT_EQ(windowed.back(), '0');
        std::atomic<bool> playing{true};
        std::thread typist([&] {
            if (!playerShowsAFrame(display, playing)) return;
            if (c.altEnter) {
                x_screen::sendKey(display, window, XK_Alt_L, KeyPress);
                x_screen::typeInto(display, window, XK_Return);
                x_screen::sendKey(display, window, XK_Alt_L, KeyRelease);
            }
            x_screen::typeInto(display, window, XK_Escape);
        });
        testing::internal::CaptureStdout();
        const int status = pc.dos().shell("play anim -m65535 -t200 -d");  // for ever, but for Esc
        testing::internal::GetCapturedStdout();
        playing = false;
        typist.join();
        XCloseDisplay(display);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(pc.keyboard().poll()) << "the keys were the player's alone";
        std::string after = windowed;
        after.back() = c.altEnter ? '1' : '0';
        EXPECT_EQ(pc.backend().geometry(), after);
        EXPECT_EQ(scratch.exists("settings.ini") &&
                      scratch.read("settings.ini").find("fullscreen=1") != std::string::npos,
                  c.altEnter);
    }
}

// A window id that is not its parent's window for it leaves the player a window of its own,
// with one warning: ids that name no window, the root window (it drew over the whole desktop)
// and another program's window, which keeps what it showed.
TEST_F(OneWindow, AWindowNotHandedOverGivesThePlayerItsOwn) {
    testing_pc::ScratchFolder scratch;
    const auto bytes = animation(3);
    scratch.write("anim.flc", std::string(bytes.begin(), bytes.end()));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned long white = WhitePixel(display, DefaultScreen(display)) & 0xFFFFFF;
    const Window others =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 240, 0, 0, white);
    XMapWindow(display, others);
    XSync(display, False);
    const auto centre = [&](Window window) {
        XImage* image = XGetImage(display, window, 160, 120, 1, 1, AllPlanes, ZPixmap);
        const unsigned long colour = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 1;
        if (image) XDestroyImage(image);
        return colour;
    };
    ASSERT_EQ(centre(others), white);
    for (const std::string& id :
         {std::string("12345"), std::string("x11"), std::string("99999999999999999999"),
          std::to_string(DefaultRootWindow(display)), std::to_string(others)}) {
        const auto result = testing_pc::runCommand(
            scratch, "cd '" + scratch.str() + "' && TAVRO_WINDOW_ID=" + id +
                         " TAVRO_VIDEO=window TAVRO_CLOCK=virtual TAVRO_AUDIO=none '" + gameFolder +
                         "/play' anim -m1 -t10");
        EXPECT_EQ(result.status, 0) << id << ": " << result.err;
        EXPECT_EQ(result.err, "play: ignoring TAVRO_WINDOW_ID=" + id +
                                  " (not the window of the program that started this one); "
                                  "opening a window of its own\n");
    }
    EXPECT_EQ(centre(others), white) << "the other program's window was drawn in";
    XCloseDisplay(display);
}
