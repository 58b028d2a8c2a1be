// Speed of recording: the frame records of a recorded sequence of 640x400 frames (a drawn scene,
// a sprite's small moves, a fade of the colours alone, a cut to another scene), one record per
// frame as the PC's recorder writes them, in FLI and FLC files.
#include <benchmark/benchmark.h>

#include "bench/record_frames.h"

namespace {

void encodeRecords(benchmark::State& state) {
    const auto frames = bench::recordedSequence();
    const auto format = state.range(0) ? flic::Format::Flc : flic::Format::Fli;
    std::int64_t encoded = 0, bytes = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto record = flic::encodeRecord(i ? &frames[i - 1] : nullptr, frames[i], format,
                                                   bench::recordSize);
            bytes += static_cast<std::int64_t>(record.size());
        }
        encoded += static_cast<std::int64_t>(frames.size());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(encoded), benchmark::Counter::kIsRate);
    state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(encoded);
}
BENCHMARK(encodeRecords)->ArgName("flc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
