// Speed of recording with records bounded to the player's frame buffer: the recorded sequence,
// whose cut is spread over several records, each refresh encoded against what a decoder shows.
#include "bench/record_frames.h"

namespace {

void encodeBoundedRecords(benchmark::State& state) {
    bench::timeRecords(state, [](const std::vector<flic::Frame>& frames, flic::Format format) {
        std::pair<std::int64_t, std::int64_t> written{0, 0};
        flic::Frame shown;
        for (const flic::Frame& frame : frames) {
            for (bool complete = false; !complete;) {
                const auto record = flic::encodeRecordBounded(
                    shown, frame, format, bench::recordSize, flic::frameBufferSize);
                complete = record.complete;
                written.first += 1;
                written.second += static_cast<std::int64_t>(record.bytes.size());
            }
        }
        return written;
    });
}
BENCHMARK(encodeBoundedRecords)->ArgName("flc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
