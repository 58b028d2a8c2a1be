// The kernel's inner loops: what a frame and a fade step cost on the host.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "game/core/kernel.h"
#include "game/core/timing.h"
#include "game/graphics/blit.h"
#include "game/graphics/surface.h"
#include "game/palette/fades.h"
#include "platform/pc/pc.h"

namespace {

using bench::headless;

// A character sprite: a body of colours with a transparent outline, as the game draws them.
std::vector<std::uint8_t> characterSprite() {
    std::vector<std::uint8_t> block = game::makeBlock(20, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 20; ++x)
            if (x > 2 && x < 17)
                game::setBlockPixel(block, x, y, static_cast<std::uint8_t>(16 + (x + y) % 16));
    return block;
}

void blastPutSprite(benchmark::State& state) {
    game::Surface frame;
    const std::vector<std::uint8_t> sprite = characterSprite();
    for (auto _ : state) {
        game::BLASTPUT(frame, sprite, 140, 88, 0);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(blastPutSprite);

void blastCopySurface(benchmark::State& state) {
    game::Surface from;
    game::Surface to;
    game::BLASTCLS(from, 16);
    for (auto _ : state) {
        game::BLASTCOPY(from, to);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}
BENCHMARK(blastCopySurface);

void fadeOutStep(benchmark::State& state) {
    platform::Pc pc(headless());
    game::Kernel kernel(pc);
    game::DELAY(kernel, 1);  // calibrate, so each step waits as in the game
    for (auto _ : state) {
        game::FADEOUT(kernel, 0, 0, 255, kernel.RGBPAL, kernel.PALMEM, "y");
    }
}
BENCHMARK(fadeOutStep);

}  // namespace
