// Speed of recording: the frame records of a recorded sequence of 640x400 frames (a drawn scene,
// a sprite's small moves, a fade of the colours alone, a cut to another scene), one record per
// frame as the PC's recorder writes them, in FLI and FLC files.
#include "bench/record_frames.h"

namespace {

void encodeRecords(benchmark::State& state) {
    bench::timeRecords(state, [](const std::vector<flic::Frame>& frames, flic::Format format) {
        std::pair<std::int64_t, std::int64_t> written{0, 0};
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto record = flic::encodeRecord(i ? &frames[i - 1] : nullptr, frames[i], format,
                                                   bench::recordSize);
            written.first += 1;
            written.second += static_cast<std::int64_t>(record.size());
        }
        return written;
    });
}
BENCHMARK(encodeRecords)->ArgName("flc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
