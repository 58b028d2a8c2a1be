// Processor time of one present in a window: the whole process, the renderer's threads
// included, for each way the window can show a picture (the window surface, SDL's software
// renderer, an accelerated renderer where SDL has one: OpenGL rasterised in software on a
// virtual display), at 1x to 4x and fullscreen; beside a 64000-byte copy (the floor) and the
// upload of a 320x200 picture to a texture alone. Needs a display (xvfb-run).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/backends/backend.h"

namespace {

image::Picture testPicture(int width, int height, int seed) {
    image::Picture p;
    p.width = width;
    p.height = height;
    p.aspectHeight = height * 6 / 5;
    p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < p.rgb.size(); ++i)
        p.rgb[i] = static_cast<std::uint8_t>((i * 7 + seed * 31 + i / 960) & 0xFF);
    return p;
}

struct Way {
    const char* renderer;  // TAVRO_RENDERER
};
constexpr Way ways[] = {{"surface"}, {"software"}, {"gpu"}};

// state.range(0): the way; range(1): the scale, 0 for fullscreen; range(2): 1 for a text
// screen whose cursor blinks (one cell changes), 0 for a 13h picture that changes everywhere.
void presentInWindow(benchmark::State& state) {
    setenv("TAVRO_RENDERER", ways[state.range(0)].renderer, 1);
    platform::BackendOptions options;
    options.title = "present_bench";
    options.scale = state.range(1) > 0 ? static_cast<int>(state.range(1)) : 1;
    options.fullscreen = state.range(1) == 0;
    std::unique_ptr<platform::Backend> backend;
    try {
        backend = platform::makeWindowBackend(options);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const bool text = state.range(2) == 1;
    image::Picture pictures[2] = {text ? testPicture(640, 400, 1) : testPicture(320, 200, 1),
                                  text ? testPicture(640, 400, 1) : testPicture(320, 200, 2)};
    if (text) {
        for (int y = 13; y < 15; ++y) std::memset(pictures[1].pixel(80, 16 * 12 + y), 0xFF, 24);
    }
    platform::TextScreen screen;
    // Settle the window first: mapping, fullscreen and the first whole picture.
    for (int i = 0; i < 20; ++i) {
        backend->present(pictures[i & 1], screen);
        SDL_Delay(5);
        struct Ignore : platform::EventSink {
            void keyPressed(platform::BiosKey) override {}
            void closeRequested() override {}
            void screenshotRequested() override {}
        } ignore;
        backend->pollEvents(ignore);
    }
    int n = 0;
    for (auto _ : state) backend->present(pictures[++n & 1], screen);
    state.counters["w"] = options.fullscreen ? 0 : 320 * options.scale;
}

void copy64000(benchmark::State& state) {
    std::vector<std::uint8_t> from(64000, 1), to(64000);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// The picture's upload alone, to a streaming texture of an accelerated renderer.
void textureUpload(benchmark::State& state) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("upload", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24,
                                                        SDL_TEXTUREACCESS_STREAMING, 320, 200)
                                    : nullptr;
    if (!texture) {
        state.SkipWithError("no accelerated renderer");
    } else {
        const image::Picture picture = testPicture(320, 200, 3);
        for (auto _ : state) SDL_UpdateTexture(texture, nullptr, picture.rgb.data(), 320 * 3);
        SDL_DestroyTexture(texture);
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void presentArguments(benchmark::internal::Benchmark* b) {
    for (int way = 0; way < 3; ++way) {
        for (int scale : {1, 2, 3, 4, 0}) b->Args({way, scale, 0});
        b->Args({way, 3, 1});
    }
}

BENCHMARK(presentInWindow)
    ->ArgNames({"way", "scale", "blink"})
    ->Apply(presentArguments)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(copy64000)->Unit(benchmark::kMicrosecond);
BENCHMARK(textureUpload)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
