// Speed of recording with records bounded to the player's frame buffer: the recorded sequence,
// whose cuts are spread over several records, each refresh encoded against what a decoder shows.
#include <benchmark/benchmark.h>

#include "bench/record_frames.h"

namespace {

void encodeBoundedRecords(benchmark::State& state) {
    const auto frames = bench::recordedSequence();
    const auto format = state.range(0) ? flic::Format::Flc : flic::Format::Fli;
    std::int64_t refreshes = 0, bytes = 0;
    for (auto _ : state) {
        flic::Frame shown;
        for (const flic::Frame& frame : frames) {
            for (bool complete = false; !complete; ++refreshes) {
                auto record = flic::encodeRecordBounded(shown, frame, format, bench::recordSize,
                                                        flic::frameBufferSize);
                complete = record.complete;
                bytes += static_cast<std::int64_t>(record.bytes.size());
            }
        }
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(refreshes), benchmark::Counter::kIsRate);
    state.counters["bytes/record"] = static_cast<double>(bytes) / static_cast<double>(refreshes);
}
BENCHMARK(encodeBoundedRecords)->ArgName("flc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
