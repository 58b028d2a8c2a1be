// The real clock's pace: the host time that 600 ms of machine time takes (120 waits of 5 ms,
// the picture changing at each) and the pictures shown on the way, for a renderer that costs
// nothing, 3 ms and 20 ms of processor a picture. A program keeps its machine time's pace when
// the host time is about 600 ms; 43 pictures is every refresh at 70 Hz, the first one besides.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "bench_support.h"
#include "platform/backends/backend.h"

namespace {

class CostlyBackend : public platform::Backend {
public:
    CostlyBackend(int& presents, std::int64_t costNs) : presents_(presents), costNs_(costNs) {}
    void present(const image::Picture&, const platform::TextScreen&) override {
        ++presents_;
        const std::clock_t until =
            std::clock() + static_cast<std::clock_t>(costNs_ * CLOCKS_PER_SEC / 1'000'000'000);
        while (std::clock() < until) {
        }
    }
    void pollEvents(platform::EventSink&) override {}
    void waitEvents(int, platform::EventSink&) override {}
    bool interactive() const override { return true; }

private:
    int& presents_;
    std::int64_t costNs_;
};

// state.range(0): the processor time of one present, in microseconds.
void realClockPace(benchmark::State& state) {
    int presents = 0;
    for (auto _ : state) {
        platform::PcOptions options = bench::headless();
        options.clock = platform::ClockKind::Real;
        platform::Pc pc(options);
        pc.video().setMode(0x13);
        presents = 0;
        const auto start = std::chrono::steady_clock::now();
        pc.useBackend(std::make_unique<CostlyBackend>(presents, state.range(0) * 1000));
        for (int step = 0; step < 120; ++step) {
            pc.video().vram()[step * 97 % 64000] ^= 0xFF;
            pc.clock().wait(5'000'000);
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["pictures"] = presents;
}

BENCHMARK(realClockPace)
    ->ArgName("present_us")
    ->Arg(0)
    ->Arg(3000)
    ->Arg(20000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
