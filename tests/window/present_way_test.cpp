// The ways a window shows its picture, on a real display (run under xvfb-run -a): each shows
// the look of the enlarge-then-smooth scaling, changes drawn in part leave what a whole
// drawing would, and a window destroyed by another program is reported as closed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/backends/backend.h"

// Last: Xlib's macros (None, Bool) would clash with the names above.
#include <X11/Xlib.h>

namespace {

using image::Picture;

Picture noise(int width, int height, unsigned seed) {
    Picture p{width, height, height * 6 / 5, {}};
    p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (auto& byte : p.rgb) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    return p;
}

class Sink : public platform::EventSink {
public:
    void keyPressed(platform::BiosKey) override {}
    void closeRequested() override { ++closes; }
    void screenshotRequested() override {}
    int closes = 0;
};

class PresentWayTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    }
    void TearDown() override { unsetenv("TAVRO_RENDERER"); }
    static std::unique_ptr<platform::Backend> window(const char* way, const char* title,
                                                     const char* placement = "0,0,960,720,0") {
        setenv("TAVRO_RENDERER", way, 1);
        platform::BackendOptions options;
        options.title = title;
        options.placement = placement;
        return platform::makeWindowBackend(options);
    }
    static Picture shows(platform::Backend& backend, const Picture& picture) {
        backend.present(picture, {});
        Picture screen;
        EXPECT_TRUE(backend.capture(screen));
        return screen;
    }
};

int worstDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        worst = std::max(worst, std::abs(a.rgb[i] - b.rgb[i]));
    return worst;
}

// The processor's scaling shows what the GPU's enlarge-then-filter shows, a rounding apart,
// for 13h at 3x and a text screen at a size that is no whole multiple.
TEST_F(PresentWayTest, EveryWayShowsTheSameLook) {
    struct Case {
        Picture picture;
        const char* placement;
    };
    const Case cases[] = {{noise(320, 200, 5), "0,0,960,720,0"},
                          {noise(640, 400, 9), "0,0,1000,750,0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        const Picture gpu = shows(*window("gpu", "way test", c.placement), c.picture);
        for (const char* way : {"surface", "software"}) {
            EXPECT_LE(worstDifference(shows(*window(way, "way test", c.placement), c.picture), gpu),
                      3)
                << way;
        }
    }
}

// A blinking cursor redraws a few rows; what shows is the new picture throughout.
TEST_F(PresentWayTest, APartlyChangedPictureShowsWhole) {
    for (const char* way : {"surface", "software"}) {
        SCOPED_TRACE(way);
        auto backend = window(way, "way test");
        Picture picture = noise(640, 400, 3);
        shows(*backend, picture);
        for (int y = 13; y < 15; ++y) std::memset(picture.pixel(8, 16 * 7 + y), 0xFF, 24);
        const Picture changed = shows(*backend, picture);
        const Picture whole = shows(*window(way, "way test"), picture);
        EXPECT_EQ(worstDifference(changed, whole), 0);
    }
}

// A title no other program's window on the display has: the tests beside this one show
// windows of the same names.
std::string uniqueTitle(const std::string& title) {
    return title + " " + std::to_string(::getpid());
}

// Destroys the top-level window titled `title` from another client, as a window killer does.
bool destroyFromOutside(const std::string& title) {
    Display* other = XOpenDisplay(nullptr);
    if (!other) return false;
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    // Under a window manager ours is a child of its frame: look one level down too.
    XQueryTree(other, DefaultRootWindow(other), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
        Window r2 = 0, p2 = 0, *grand = nullptr;
        unsigned n2 = 0;
        XQueryTree(other, children[i], &r2, &p2, &grand, &n2);
        for (unsigned j = 0; j <= n2 && !found; ++j) {
            const Window w = j < n2 ? grand[j] : children[i];
            char* name = nullptr;
            if (XFetchName(other, w, &name) && name) {
                if (title == name) found = w;
                XFree(name);
            }
        }
        if (grand) XFree(grand);
    }
    if (children) XFree(children);
    if (found) XDestroyWindow(other, found);
    XSync(other, False);
    XCloseDisplay(other);
    return found != 0;
}

// Another client destroys the window: the program hears a close, once, and goes on to end as
// it would; nothing ends it on the X error its next drawing raises, and nothing waits for
// the server to unmap what is gone.
TEST_F(PresentWayTest, AWindowDestroyedFromOutsideIsClosed) {
    for (const char* way : {"surface", "gpu"}) {
        SCOPED_TRACE(way);
        const std::string title = uniqueTitle(std::string("destroy me ") + way);
        auto backend = window(way, title.c_str());
        Sink sink;
        backend->present(noise(320, 200, 1), {});
        backend->pollEvents(sink);
        ASSERT_TRUE(destroyFromOutside(title));
        for (int i = 0; i < 3000 && sink.closes == 0; ++i) {
            backend->present(noise(320, 200, 2 + i), {});
            backend->waitEvents(20, sink);
        }
        backend->pollEvents(sink);
        EXPECT_EQ(sink.closes, 1);
        backend.reset();
    }
}

// Destroyed while hidden for a child program: taking the screen back finds it gone.
TEST_F(PresentWayTest, AWindowDestroyedWhileHiddenIsClosedWhenTakenBack) {
    const std::string title = uniqueTitle("destroy me hidden");
    auto backend = window("surface", title.c_str());
    Sink sink;
    backend->present(noise(320, 200, 1), {});
    backend->suspend();
    ASSERT_TRUE(destroyFromOutside(title));
    backend->resume();
    backend->pollEvents(sink);
    EXPECT_EQ(sink.closes, 1);
    backend.reset();
}

}  // namespace
