// The window backend on a real display (run under xvfb-run -a): what the window shows and
// where, the place it takes, and the keys and requests it reports.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/test_pc.h"
#include "platform/backends/backend.h"
#include "platform/pc/pc.h"
#include "platform/pc/recorder.h"
#include "platform/pc/settings.h"

namespace {

using image::Picture;
using platform::BackendOptions;
using platform::BiosKey;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb at(const Picture& p, int x, int y) {
    const std::uint8_t* px = p.pixel(x, y);
    return {px[0], px[1], px[2]};
}

// How a 6-bit colour-table level shows.
int shown(int level) {
    return level << 2 | level >> 4;
}

// The rows and columns that are not black: where the picture is.
struct Extent {
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

Extent litExtent(const Picture& p) {
    Extent e;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (at(p, x, y) == Rgb{0, 0, 0}) continue;
            if (e.x0 < 0 || x < e.x0) e.x0 = x;
            if (e.y0 < 0) e.y0 = y;
            e.x1 = std::max(e.x1, x);
            e.y1 = y;
        }
    }
    return e;
}

class Recorder : public platform::EventSink {
public:
    void keyPressed(BiosKey key) override { keys.push_back(key); }
    void closeRequested() override { ++closes; }
    void screenshotRequested() override { ++screenshots; }
    void fullscreenChosen(bool on) override { fullscreens.push_back(on); }
    void scaleChosen(int scale) override { scales.push_back(scale); }
    std::vector<BiosKey> keys;
    std::vector<bool> fullscreens;
    std::vector<int> scales;
    int closes = 0;
    int screenshots = 0;
};

void pushKey(SDL_Scancode key, SDL_Keycode sym, Uint16 mod = KMOD_NONE, const char* text = "") {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (*text) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        std::strncpy(t.text.text, text, sizeof t.text.text - 1);
        SDL_PushEvent(&t);
    }
}

void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

Picture solidPicture(int width, int height, int aspectHeight, Rgb colour) {
    Picture p{width, height, aspectHeight, {}};
    p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
        p.rgb[i] = colour.r;
        p.rgb[i + 1] = colour.g;
        p.rgb[i + 2] = colour.b;
    }
    return p;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    }
    static std::unique_ptr<platform::Backend> window(const std::string& placement) {
        BackendOptions options;
        options.title = "window test";
        options.placement = placement;
        return platform::makeWindowBackend(options);
    }
};

// Mode 13h through the colour table, as a 2x window shows it: the bands of the picture in
// their colours, stretched to 4:3 (640x480, not 640x400 between black borders).
TEST_F(WindowTest, ShowsMode13hThroughTheColourTableIn4To3) {
    platform::PcOptions options = testing_pc::headlessOptions();  // virtual clock, no sound
    options.video = platform::VideoKind::Window;
    options.scale = 2;
    platform::Pc pc(options);
    pc.video().setMode(0x13);

    // Rows 0..49 index 1, rows 50..149 index 2, rows 150..199 index 3, and over them
    // columns 0..79 index 4.
    std::uint8_t* vram = pc.video().vram();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) vram[y * 320 + x] = x < 80 ? 4 : y < 50 ? 1 : y < 150 ? 2 : 3;
    }
    const int levels[5][3] = {{0, 0, 0}, {63, 0, 0}, {0, 42, 17}, {5, 10, 50}, {33, 21, 63}};
    for (int i = 1; i <= 4; ++i) {
        pc.dac().setWriteIndex(static_cast<std::uint8_t>(i));
        for (int level : levels[i]) pc.dac().writeData(static_cast<std::uint8_t>(level));
    }
    pc.presentNow();

    Picture screen;
    ASSERT_TRUE(pc.backend().capture(screen));
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    const Extent lit = litExtent(screen);
    EXPECT_EQ(lit.width(), 640);
    EXPECT_EQ(lit.height(), 480);  // 1.2 times the 400 rows of a uniform 2x scale

    struct Probe {
        int x, y, index;
    };
    // Band edges of the picture fall at 2.4 times their rows, column edges at twice.
    const Probe probes[] = {
        {320, 1, 1},   {320, 117, 1}, {320, 123, 2}, {320, 357, 2}, {320, 363, 3},
        {320, 478, 3}, {157, 240, 4}, {163, 240, 2}, {1, 1, 4},     {638, 478, 3},
    };
    for (const Probe& p : probes) {
        const int* level = levels[p.index];
        EXPECT_EQ(at(screen, p.x, p.y), (Rgb{shown(level[0]), shown(level[1]), shown(level[2])}))
            << "at " << p.x << "," << p.y;
    }
}

// Pictures of each mode's shape in windows of other shapes: the largest 4:3 rectangle,
// centred, and black around it.
TEST_F(WindowTest, LetterboxesThePictureInBlack) {
    struct Case {
        const char* placement;
        int width, height, aspectHeight;
        Extent expected;
    };
    const Case cases[] = {
        {"0,0,800,480,0", 320, 200, 240, {80, 0, 719, 479}},
        {"0,0,640,600,0", 320, 200, 240, {0, 60, 639, 539}},
        {"0,0,640,480,0", 640, 400, 480, {0, 0, 639, 479}},   // text mode
        {"0,0,700,480,0", 640, 480, 480, {30, 0, 669, 479}},  // mode 12h
    };
    const Rgb colour{200, 100, 52};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        auto backend = window(c.placement);
        backend->present(solidPicture(c.width, c.height, c.aspectHeight, colour), {});
        Picture screen;
        ASSERT_TRUE(backend->capture(screen));
        const Extent lit = litExtent(screen);
        EXPECT_EQ(lit.x0, c.expected.x0);
        EXPECT_EQ(lit.y0, c.expected.y0);
        EXPECT_EQ(lit.x1, c.expected.x1);
        EXPECT_EQ(lit.y1, c.expected.y1);
        EXPECT_EQ(at(screen, (lit.x0 + lit.x1) / 2, (lit.y0 + lit.y1) / 2), colour);
    }
}

// A child program's window is created from its parent's geometry and reports it back.
TEST_F(WindowTest, TakesThePlaceItIsGiven) {
    for (const char* placement : {"40,30,800,600,0", "0,0,640,480,1"}) {
        auto backend = window(placement);
        EXPECT_EQ(backend->geometry(), placement);
    }
}

TEST_F(WindowTest, AltEnterSwitchesFullscreenAndBack) {
    auto backend = window("40,30,800,600,0");
    Recorder sink;
    pushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    backend->pollEvents(sink);
    EXPECT_EQ(backend->geometry(), "40,30,800,600,1");
    pushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT);
    backend->pollEvents(sink);
    EXPECT_EQ(backend->geometry(), "40,30,800,600,0");
    EXPECT_TRUE(sink.keys.empty());
    EXPECT_EQ(sink.fullscreens, (std::vector<bool>{true, false}));  // the choices, for the settings
}

TEST_F(WindowTest, ReportsKeysScreenshotsAndClosing) {
    auto backend = window("");
    Recorder sink;
    pushKey(SDL_SCANCODE_A, 'a', KMOD_NONE, "a");
    pushKey(SDL_SCANCODE_UP, SDLK_UP);
    pushKey(SDL_SCANCODE_F12, SDLK_F12);
    pushQuit();
    pushQuit();  // SDL reports a closed window more than once
    backend->pollEvents(sink);
    EXPECT_EQ(sink.keys, (std::vector<BiosKey>{{'a', 0x1E}, {0, 0x48}}));
    EXPECT_EQ(sink.screenshots, 1);
    EXPECT_EQ(sink.closes, 1);

    pushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    backend->waitEvents(5000, sink);
    EXPECT_EQ(sink.keys.back(), (BiosKey{27, 0x01}));
}

// A burst of typing reaches the program whole and in order, though the BIOS buffer holds 15
// keys; a held key's repeats are dropped once the buffer is full.
TEST_F(WindowTest, ABurstOfKeysReachesTheProgramWholeAndHeldKeysDoNotPileUp) {
    platform::Pc pc(testing_pc::headlessOptions());
    pc.useBackend(window(""));
    std::string typed;
    for (int i = 0; i < 60; ++i) typed += static_cast<char>('a' + i * 7 % 26);
    for (char c : typed) {
        const char text[2] = {c, 0};
        pushKey(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), c, KMOD_NONE, text);
    }
    std::string read;
    for (std::size_t i = 0; i < typed.size(); ++i)
        read += static_cast<char>(pc.keyboard().waitKey().ascii);
    EXPECT_EQ(read, typed);

    // A held Right arrow: its press and 40 repeats arrive while the program is busy.
    pushKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
    for (int i = 0; i < 40; ++i) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = 1;
        e.key.keysym.scancode = SDL_SCANCODE_RIGHT;
        e.key.keysym.sym = SDLK_RIGHT;
        SDL_PushEvent(&e);
    }
    pushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    int rights = 0;
    for (BiosKey key = pc.keyboard().waitKey(); key.ascii != 27; key = pc.keyboard().waitKey()) {
        EXPECT_EQ(key, (BiosKey{0, 0x4D}));
        ++rights;
    }
    EXPECT_EQ(rights, platform::Keyboard::capacity);
}

// F11 starts a recording in the videos folder and stops it again; the file has a frame for each
// refresh of machine time between the presses, and a second recording takes the next number.
TEST_F(WindowTest, F11StartsAndStopsARecordingInTheVideosFolder) {
    testing_pc::ScratchFolder videos;
    ::setenv("XDG_VIDEOS_DIR", (videos.str() + "/Videos").c_str(), 1);
    platform::PcOptions options = testing_pc::headlessOptions();
    options.program = "tavro";
    platform::Pc pc(options);
    pc.useBackend(window(""));
    const auto press = [&] {
        // The window's events are fetched every few milliseconds of host time.
        SDL_Delay(10);
        pushKey(SDL_SCANCODE_F11, SDLK_F11);
        pc.clock().wait(1'000'000);
    };
    for (const char* name : {"tavro-0001.fli", "tavro-0002.fli"}) {
        SCOPED_TRACE(name);
        press();
        ASSERT_NE(pc.recorder(), nullptr);
        EXPECT_EQ(pc.recorder()->path(), videos.str() + "/Videos/" + name);
        pc.clock().wait(1'000'000'000);
        press();
        EXPECT_EQ(pc.recorder(), nullptr);
        const std::string file = videos.read(std::string("Videos/") + name);
        ASSERT_GE(file.size(), 128u);
        const int frames = static_cast<std::uint8_t>(file[6]) | static_cast<std::uint8_t>(file[7])
                                                                    << 8;
        EXPECT_EQ(frames, 71) << "frames 0..70 of the second between the presses";
        EXPECT_EQ(static_cast<std::uint8_t>(file[4]) | static_cast<std::uint8_t>(file[5]) << 8,
                  0xAF11);
    }
    ::unsetenv("XDG_VIDEOS_DIR");
}

// Around a child program the window gives up the keyboard, and afterwards it shows what the
// program presented meanwhile.
TEST_F(WindowTest, ComesBackAfterAChildProgram) {
    auto backend = window("0,0,640,480,0");
    Recorder sink;
    backend->present(solidPicture(320, 200, 240, {10, 20, 30}), {});
    backend->suspend();
    backend->present(solidPicture(320, 200, 240, {40, 50, 60}), {});
    pushKey(SDL_SCANCODE_A, 'a', KMOD_NONE, "a");
    backend->resume();
    backend->pollEvents(sink);
    EXPECT_TRUE(sink.keys.empty());
    Picture screen;
    ASSERT_TRUE(backend->capture(screen));
    EXPECT_EQ(at(screen, 320, 240), (Rgb{40, 50, 60}));
    EXPECT_EQ(backend->geometry(), "0,0,640,480,0");
}

}  // namespace

namespace {

// The window the backend made, by its title.
SDL_Window* windowTitled(const char* title) {
    for (Uint32 id = 1; id < 1000; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window && std::string(SDL_GetWindowTitle(window)) == title) return window;
    }
    return nullptr;
}

std::vector<int> geometryNumbers(const std::string& geometry) {
    std::vector<int> numbers;
    std::size_t at = 0;
    while (at <= geometry.size()) {
        const auto comma = geometry.find(',', at);
        numbers.push_back(std::stoi(geometry.substr(at, comma - at)));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return numbers;
}

}  // namespace

// A scale asked for that the desktop cannot show opens the largest that fits (the test display
// is 1280x1024: 4 times 320x240).
TEST_F(WindowTest, NeverOpensLargerThanTheDesktop) {
    SDL_Rect usable{};
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const int fits = std::max(1, std::min(usable.w / 320, usable.h / 240));
    for (int asked : {1, fits, fits + 1, 9, 64}) {
        SCOPED_TRACE(asked);
        BackendOptions options;
        options.title = "window test";
        options.scale = asked;
        auto backend = platform::makeWindowBackend(options);
        const std::vector<int> g = geometryNumbers(backend->geometry());
        ASSERT_EQ(g.size(), 5u);
        EXPECT_EQ(g[2], 320 * std::min(asked, fits));
        EXPECT_EQ(g[3], 240 * std::min(asked, fits));
    }
}

// A window the user resizes reports the whole scale it settles on, once per new scale.
TEST_F(WindowTest, ReportsTheScaleAResizedWindowSettlesOn) {
    auto backend = window("0,0,640,480,0");
    Recorder sink;
    SDL_Window* shown = windowTitled("window test");
    ASSERT_NE(shown, nullptr);
    for (const auto& [w, h] : {std::pair{1000, 730}, {990, 740}, {700, 500}}) {
        SDL_SetWindowSize(shown, w, h);
        // The server may be slow to resize under load: only a hang takes the minute.
        for (int tries = 0; tries < 6000; ++tries) {
            backend->pollEvents(sink);
            int nowW = 0, nowH = 0;
            SDL_GetWindowSize(shown, &nowW, &nowH);
            if (nowW == w && nowH == h && !sink.scales.empty() && tries > 5) break;
            SDL_Delay(10);
        }
    }
    EXPECT_EQ(sink.scales, (std::vector<int>{3, 2}));
}

// The PC writes the window's choices back to the settings file, keeping what it does not
// change.
TEST_F(WindowTest, ThePcRemembersTheWindowsChoicesInTheSettingsFile) {
    testing_pc::ScratchFolder folder;
    folder.write("settings.ini", "scale=2\nvolume=35\n");
    platform::PcOptions options = platform::optionsFrom("window test", platform::VideoKind::Window,
                                                        folder.file("settings.ini"));
    options.clock = platform::ClockKind::Virtual;
    options.audio.kind = platform::AudioKind::None;
    platform::Pc pc(options);
    pushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    for (int tries = 0;
         tries < 12000 && folder.read("settings.ini").find("fullscreen=1") == std::string::npos;
         ++tries) {
        SDL_Delay(5);
        pc.service();
    }
    EXPECT_EQ(platform::readSettings(folder.file("settings.ini")),
              (platform::HostSettings{2, true, 35}));
}
