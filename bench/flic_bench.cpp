// Speed of the FLI/FLC codec: frames per second decoding a file whose frames are whole-picture
// BYTE_RUN chunks, decoding one of small deltas, and encoding both kinds of sequence.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "flic/flic.h"

namespace {

// Both sequences have this length, so one encoding iteration stands for 40 frames.
constexpr int frameCount = 40;

flic::Frame blankFrame() {
    flic::Frame frame;
    frame.pixels.assign(flic::pictureSize, 0);
    // Levels stay within 0..63: entry 0 gets 0, 1, 2 and entry 21 gets 63, 0, 1.
    for (int i = 0; i < 768; ++i) frame.palette[i] = static_cast<std::uint8_t>(i % 64);
    return frame;
}

// Every frame a new picture of horizontal runs (like a cartoon cut), so each is a BYTE_RUN.
std::vector<flic::Frame> cutsSequence() {
    // A fixed seed gives the same pictures on every run, so timings can be compared.
    std::mt19937 random(1);
    std::vector<flic::Frame> frames;
    for (int n = 0; n < frameCount; ++n) {
        flic::Frame frame = blankFrame();
        // Only the inner loop advances `i`. A run may cross the end of a 320-pixel row, and the
        // last one is cut at pixel 64000.
        for (int i = 0; i < 64000;) {
            const int run = static_cast<int>(random() % 24 + 1);
            const auto colour = static_cast<std::uint8_t>(random());
            for (int k = 0; k < run && i < 64000; ++k) frame.pixels[i++] = colour;
        }
        frames.push_back(frame);
    }
    return frames;
}

// A textured still background with three sprites moving over it: small deltas.
std::vector<flic::Frame> spritesSequence() {
    std::mt19937 random(2);
    flic::Frame background = blankFrame();
    // Values 0..7 never meet the sprites' 100..123, so a sprite pixel always differs from the
    // background under it.
    for (auto& p : background.pixels) p = static_cast<std::uint8_t>(random() % 8);
    std::vector<flic::Frame> frames;
    for (int n = 0; n < frameCount; ++n) {
        // Starting from the clean background wipes the sprites' last places, so a delta covers
        // both where they were and where they are.
        flic::Frame frame = background;
        for (int s = 0; s < 3; ++s) {
            // The remainders keep x0 below 290 and y0 below 170, so a 30-pixel square fits without
            // clipping. Sprite 2 at n = 22 has 110 + 180 = 290, which wraps to x0 = 0: a jump
            // rather than a small step.
            const int x0 = (n * (3 + s) + s * 90) % 290, y0 = (n * (2 + s) + s * 50) % 170;
            for (int y = y0; y < y0 + 30; ++y)
                for (int x = x0; x < x0 + 30; ++x)
                    frame.pixels[y * 320 + x] =
                        static_cast<std::uint8_t>(100 + s * 10 + (x + y) % 4);
        }
        frames.push_back(frame);
    }
    return frames;
}

// Decodes one pass of the file per iteration into a picture in memory.
void decodeFile(benchmark::State& state, const std::vector<flic::Frame>& frames,
                flic::Format format) {
    // Encoded before the timed loop, so only reading and decoding are measured.
    const std::vector<std::uint8_t> file = flic::encode(frames, format, 5);
    std::vector<std::uint8_t> buffer(flic::frameBufferSize + 1);
    std::vector<std::uint8_t> pixels(flic::pictureSize);
    flic::Picture picture(pixels.data(), flic::pictureSize);
    flic::PaletteSink colours;
    std::int64_t decoded = 0;
    for (auto _ : state) {
        // A new source for each iteration starts again at the header, whose reading is timed too.
        flic::MemorySource source(file);
        const auto header = flic::readHeader(source);
        flic::walkPass(source, *header, buffer, &picture, &colours,
                       [&](const flic::PassFrame&) { ++decoded; });
        benchmark::DoNotOptimize(pixels.data());
    }
    // `kIsRate` divides the total by the measured time: 80 frames in 0.5 s show as 160.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
    state.counters["file_kb"] = static_cast<double>(file.size()) / 1024;
}

void encodeFile(benchmark::State& state, const std::vector<flic::Frame>& frames,
                flic::Format format) {
    std::int64_t encoded = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(flic::encode(frames, format, 5));
        // Counts the pictures handed in, whereas decodeFile counts the frames walkPass reports.
        encoded += static_cast<std::int64_t>(frames.size());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(encoded), benchmark::Counter::kIsRate);
}

flic::Format formatArg(const benchmark::State& state) {
    return state.range(0) == 0 ? flic::Format::Fli : flic::Format::Flc;
}

void BM_DecodeByteRunFile(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static builds the frames once, outside the timing.
    static const auto frames = cutsSequence();
    decodeFile(state, frames, formatArg(state));
}
void BM_DecodeDeltaFile(benchmark::State& state) {
    static const auto frames = spritesSequence();
    decodeFile(state, frames, formatArg(state));
}
void BM_EncodeCuts(benchmark::State& state) {
    static const auto frames = cutsSequence();
    encodeFile(state, frames, formatArg(state));
}
void BM_EncodeSprites(benchmark::State& state) {
    static const auto frames = spritesSequence();
    encodeFile(state, frames, formatArg(state));
}

// Argument 0 is FLI, 1 is FLC.
BENCHMARK(BM_DecodeByteRunFile)->Arg(0)->Arg(1);
BENCHMARK(BM_DecodeDeltaFile)->Arg(0)->Arg(1);
// An iteration encodes the whole sequence, hence milliseconds.
BENCHMARK(BM_EncodeCuts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSprites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
